// VRX_RUN: start-up and the no-set path.
#include "runner/vrx_run.h"

#include "input/keymodes.h"
#include "input/keywait.h"
#include "routines/frame.h"
#include "routines/system.h"
#include "runner/handoff.h"
#include "runner/menu_loop.h"
#include "runner/startup.h"
#include "runtime/failure.h"
#include "screen/saver.h"

namespace qv {
namespace {

// The no-set batch goes where the driver looks for it: the start directory.
// Start-up may have entered the set directory before it found a table file
// missing; a batch left there would never run, and the driver would run
// whatever the start directory still held from an earlier run.
[[noreturn]] void leave_without_set(Session& s, const std::string& set_name,
                                    const std::string& start_dir) {
  const std::string text = no_set_batch(set_name);
  s.rt.fs.change_dir(start_dir);
  CHGTOLOCAL(s, "");
  write_handoff(s, "choice1.bat", text);
  s.rt.screen.set_cursor(true);
  s.rt.quit();
}

}  // namespace

void VRX_RUN(Session& s, const std::vector<std::string>& words, const RunOptions& opts) {
  ProcFrame frame("VRX_RUN");
  const StartMode mode = choose_start(words);
  const std::string start_dir = curdir_routine(s.rt.fs, "");
  if (!INITIALIZE(s, mode.set_name, kRunMode, opts))
    leave_without_set(s, mode.set_name, start_dir);
  keys_mode(s.rt.keyboard, s.mouse, "RUN", s.pub.FEEDRATE);
  if (s.pub.XINACTMINS.value != 0) {
    define_inactivity(s);
    timeout(s.rt.keyboard, frame::to_whole32(s.pub.XINACTMINS.value * 1080), "inactivity()",
            26);
  }
  if (mode.top_level) {
    s.pub.XMENUHIST = "";
    s.pub.XITEMHIST = "";
    s.pub.XCURRITEM = whole_number(1);
    s.pub.XCURRMENU = whole_number(1);
  }
  DISPLAYMEN(s, kRunMode);
}

}  // namespace qv
