// VRX_RUN: start-up and the no-set path.
#include "runner/vrx_run.h"

#include <cstdint>
#include <optional>

#include "input/keymodes.h"
#include "input/keywait.h"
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
  s.set_host_dir.clear();
  // LAN batch mode is off without a set (its settings were never read), so
  // nothing can cancel this hand-off; the current directory stands in.
  leave_files(s, batch_dir_for(s, "").value_or(s.rt.fs.host_cwd()), "", text, std::nullopt);
  s.rt.display.set_cursor(true);
  s.rt.quit();
}

// The idle time of the screen saver in timer ticks (1080 to a minute), or
// none. A setting that gives no whole tick (a fraction of a tick, a negative
// or unreadable number) arms nothing: a timer of 0 ticks fires at every idle
// moment, and the saver would then stand in front of the menus for good.
// Beyond the timer's 32-bit count the time is the longest it holds.
std::optional<uint32_t> saver_ticks(double minutes) {
  const double ticks = minutes * 1080;
  if (!(ticks >= 1)) return std::nullopt;
  if (ticks >= 4294967295.0) return UINT32_MAX;
  return static_cast<uint32_t>(ticks);
}

}  // namespace

void VRX_RUN(Session& s, const std::vector<std::string>& words, const RunOptions& opts) {
  ProcFrame frame(s.rt.procs, "VRX_RUN");
  const StartMode mode = choose_start(words);
  const std::string start_dir = curdir_routine(s.rt.fs, "");
  if (!INITIALIZE(s, mode.set_name, kRunMode, opts)) leave_without_set(s, mode.set_name, start_dir);
  keys_mode(s.rt.keyboard, s.mouse, "RUN", s.pub.FEEDRATE);
  if (const auto ticks = saver_ticks(s.pub.XINACTMINS.value)) {
    define_inactivity(s);
    timeout(s.rt.keyboard, static_cast<int32_t>(*ticks), "inactivity()", 26);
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
