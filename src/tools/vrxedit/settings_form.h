// The set's settings in one form: the screen saver's idle minutes, the help
// text, Esc at the top menu, date, clock, wrapping, shadows, LAN batch mode
// with its drive and directory, and the screen colours. Accepted values
// take effect in the session at once and reach settings.dat with the next
// publish.
#pragma once

#include "store/session.h"

namespace qv::edit {

// Runs the form over the screen; true when it was accepted.
bool settings_form(Session& s);

}  // namespace qv::edit
