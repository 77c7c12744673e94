// VRX_RUN: the runner's main procedure.
#pragma once

#include <string>
#include <vector>

#include "runner/initialize.h"
#include "store/session.h"

namespace qv {

// Chooses the set and the start mode from the command-line words, opens the
// set and runs the menus. Never returns: the program ends inside it (the
// no-set batch) or inside the menu loop, by ProgramEnd.
[[noreturn]] void VRX_RUN(Session& s, const std::vector<std::string>& words,
                          const RunOptions& opts);

}  // namespace qv
