// The settings file, settings.dat in the set directory: every X variable,
// saved at each hand-off and restored at the next start. In network-run mode
// the set is never written: the user's position goes to the user's own state
// file instead (store/user_state.h), and every other setting comes from the
// set's settings.dat as the administrator left it.
#pragma once

#include "store/session.h"

namespace qv {

// SAVESETTIN: outside network-run mode, saves the 29 settings to
// SETTINGS.DAT in the current directory; in network-run mode writes only the
// user's state file (when the session keeps one).
bool SAVESETTIN(Session& s);

// Restores SETTINGS.DAT when it exists in the current directory: each saved
// setting takes the file's value; a value of the wrong kind, or a name that
// is no setting, is ignored and the setting keeps its value.
void restore_settings(Session& s);

// Network-run mode: the position comes from the user's state file alone,
// never from the shared settings.dat. Without a usable state file, or when
// its menu and item (or a level of its history) no longer exist in the set,
// the top menu.
void restore_user_place(Session& s);

}  // namespace qv
