// REDISPLAY: the whole screen for the current menu, then the picker.
//
// Run mode (rows 0-24, columns 0-79):
//   0-24   cleared                                           GFRAMECLR
//   1-23   double frame, columns 1-78                        GFRAMECLR
//   1      date from column 3; clock in 68-75 between blanks  GDATECLR
//   23     the help text centred; the set name ending at 76  GDATECLR
//   2-22   the menu window
// Edit and redraw-only modes move the frame up one row (0-22); edit mode
// uses rows 23 and 24 for the editor's title and command hints.
#pragma once

#include <string>

#include "platform/platform.h"
#include "store/session.h"

namespace qv {

// " March 7, 1991 ": the month's English name, the day without leading
// zero, the four-digit year, a blank on each side.
std::string date_text(const CivilDate& d);

// The command hint line of edit mode for menu `menu`.
std::string command_hint(int menu);

// Draws the screen, loads the menu, runs SELMENU; returns true.
bool REDISPLAY(Session& s, int fromeditor);

}  // namespace qv
