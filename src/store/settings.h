// The settings file, settings.dat in the set directory: every X variable,
// saved at each hand-off and restored at the next start.
#pragma once

#include "store/session.h"

namespace qv {

// SAVESETTIN: outside network-run mode, saves the 29 settings to
// SETTINGS.DAT in the current directory; in network-run mode writes nothing.
bool SAVESETTIN(Session& s);

// Restores SETTINGS.DAT when it exists in the current directory: each saved
// setting takes the file's value; a value of the wrong kind, or a name that
// is no setting, is ignored and the setting keeps its value.
void restore_settings(Session& s);

}  // namespace qv
