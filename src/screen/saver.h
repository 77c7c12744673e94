// The inactivity screen saver: after the idle minutes of XINACTMINS the
// screen goes black and a small notice moves over it every 10 seconds until
// a key is pressed; then the screen comes back exactly as it was.
//
// The notice box is 4 rows by 29 columns: a double frame filled with blanks
// in MFRAMECLR, inside it " Screen Saver Activated" and "Press Enter key to
// resume" in MSTDCLR. Its top row runs (row + 7) mod 22 and its left column
// (column + 37) mod 50 from (3, 40): 10 27, 17 14, 2 1, 9 38, ...
#pragma once

#include "store/session.h"

namespace qv {

// INACTIVITY(): shows the saver until a key comes (the key is used up);
// always false, so the idle timer then delivers its key (26).
bool INACTIVITY(Session& s);

// Defines INACTIVITY in the registry, for the idle timer's "inactivity()".
void define_inactivity(Session& s);

}  // namespace qv
