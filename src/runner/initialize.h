// INITIALIZE: prepares one run on a menu set.
#pragma once

#include <string_view>

#include "store/session.h"

namespace qv {

// How the program was started, beyond the command-line words.
struct RunOptions {
  bool network = false;  // network-run mode selected (QUORVANE_NETWORK=1)
  // QUORVANE_NETWORK=0: a file system that keeps file locks to each client
  // does not on its own choose network-run mode.
  bool network_refused = false;
  bool audit = false;  // fatal-error screens go to the system log (QUORVANE_AUDIT=1)
};

// Enters the set directory, gives every setting its default, opens the two
// menu tables, restores the settings file and works out the display name.
// False when the set directory or one of its two table files is missing.
bool INITIALIZE(Session& s, std::string_view directory, int fromeditor, const RunOptions& opts);

}  // namespace qv
