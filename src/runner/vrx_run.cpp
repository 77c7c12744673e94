// VRX_RUN: start-up and the no-set path.
#include "runner/vrx_run.h"

#include "runner/handoff.h"
#include "runner/startup.h"
#include "runtime/failure.h"

namespace qv {
namespace {

[[noreturn]] void leave_without_set(Session& s, const std::string& set_name) {
  const std::string text = no_set_batch(set_name);
  CHGTOLOCAL(s, "");
  write_handoff(s, "choice1.bat", text);
  s.rt.screen.set_cursor(true);
  s.rt.quit();
}

}  // namespace

void VRX_RUN(Session& s, const std::vector<std::string>& words, const RunOptions& opts) {
  ProcFrame frame("VRX_RUN");
  const StartMode mode = choose_start(words);
  if (!INITIALIZE(s, mode.set_name, kRunMode, opts)) leave_without_set(s, mode.set_name);
  if (mode.top_level) {
    s.pub.XMENUHIST = "";
    s.pub.XITEMHIST = "";
    s.pub.XCURRITEM = whole_number(1);
    s.pub.XCURRMENU = whole_number(1);
  }
  s.rt.quit();
}

}  // namespace qv
