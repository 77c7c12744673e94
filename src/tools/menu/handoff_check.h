// The driver's checks before it runs a hand-off batch.
//
// A batch runs only when this cycle's runner reported writing it
// (platform/handoff_report.h), from a directory owned by the user or root
// that nobody else can write, from files owned by the user that were
// written after the runner started. Anything else stops the driver with a
// message that names the directory and the reason.
#pragma once

#include <time.h>

#include <optional>
#include <string>
#include <variant>

#include "platform/handoff_report.h"
#include "platform/user_id.h"

namespace qv::driver {

struct Batch {
  std::string dir;
  std::string choice1;                 // the text of choice1.bat
  std::optional<std::string> choice2;  // of choice2.bat when choice1.bat calls it
};

// Removes choice1.bat and choice2.bat from `dir` before a runner starts;
// the message when an old one stays (it might otherwise be run).
std::optional<std::string> clear_old_batch(const std::string& dir);

// The batch of this cycle, or the message why nothing is run. `expected`
// is the directory named when the runner reported nothing; `since` the time
// (CLOCK_REALTIME_COARSE) the runner was started.
std::variant<Batch, std::string> take_batch(const std::optional<HandoffReport>& report,
                                            const std::string& expected, timespec since,
                                            const UserId& uid);

// Whether choice1.bat only calls choice2.bat ("choice2 ARGS"), and how many
// arguments it passes.
bool calls_choice2(const std::string& choice1, int* argument_count);

}  // namespace qv::driver
