// One run of the runner from its entry point: the error handlers installed,
// VRX_RUN, and every way out — the program's own end, a failure through its
// handler, a termination signal, running out of memory.
#pragma once

#include <string>
#include <vector>

#include "runner/initialize.h"
#include "store/session.h"

namespace qv {

// Returns the exit status: 0 for every end of the program itself, but 1
// when, started without the driver, it could not write its hand-off batch
// and an earlier run's choice1.bat stays (Session::handoff_failure says
// which file); 128 plus the signal's number
// for a termination signal (tables closed, no hand-off).
// The mouse translator is off afterwards, whatever happened.
int run_program(Session& s, const std::vector<std::string>& words, const RunOptions& opts,
                const std::vector<std::string>& contact);

}  // namespace qv
