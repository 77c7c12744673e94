// The menu window: the current menu loaded into the item arrays, the window
// drawn in the middle of the screen, and the list picker run over the item
// prompts with the callback CHOICEFUNC.
//
// Layout of the window (rows and columns inclusive), from its outer corners:
//
//   _TOP .. _BOTTOM, _LEFT .. _RIGHT       cleared            MFRAMECLR
//   _TOP+1 .. _BOTTOM-1, _LEFT+3 .. _RIGHT-3  double frame     MFRAMECLR
//   _TOP+2, from _LEFT+4                   title, centred     MTITLECLR
//   _TOP+3                                 separator ╟──╢     MFRAMECLR
//   _TOP+5 .. (list rows), _LEFT+5 .. _RIGHT-5   items       MSTDCLR / MENHCLR
//   _BOTTOM-3                              separator (help)   MFRAMECLR
//   _BOTTOM-2, from _LEFT+4                help line (help)   MSTDCLR
//   row _BOTTOM+1, columns _RIGHT+1..+2    drop shadow        attribute 8
//
// A menu holds at most 99 items (the slots of MENUARRAY and HELPARRAY): a
// menu with more shows its first 99. The window is drawn by its formulas up
// to the screen's width (_WIDTH 80: prompts of 69 characters with their
// leading blank, titles and help texts of 70); the shadow is cut where it
// meets the screen's edge. Longer texts are cut to that width.
#pragma once

#include <string>

#include "store/session.h"
#include "ui/achoice.h"

namespace qv {

// The widest text width: _WIDTH = _MAXWIDTH + 12 = 80.
inline constexpr int kMaxTextWidth = 68;

// Geometry of one menu window (the private variables of SELMENU).
struct MenuWindow {
  int top = 0, left = 0, bottom = 0, right = 0;
  int lines = 0, width = 0, maxwidth = 0;
  bool nohelps = true;
  std::string emptymsg;
  // Width of the help line: _RIGHT - _LEFT - 7.
  int help_width() const { return right - left - 7; }
  // The last row of the list area.
  int list_bottom() const { return bottom - 5 + (nohelps ? 2 : 0); }
};

// The window for the menu in the item arrays, in caller mode `fromeditor`.
MenuWindow menu_window_geometry(const Publics& p, int fromeditor);

// LOADARRAY: loads menu XCURRMENU into the arrays (from the last item back;
// with `renumber`, writing each item's position into ITEMNUMBER), sets
// XCURRCOUNT and XCURRTITLE and takes the menu's colours. Returns the count.
int LOADARRAY(Session& s, bool renumber = false);
// KILLARRAY: empties the item arrays of the loaded menu.
bool KILLARRAY(Session& s);
// POSITIONPT: the item at place XCURRITEM of menu XCURRMENU becomes current
// in the item table, and the menu's title in the title table; the item
// table stays selected. True when the item was found and is the one shown
// at that place; when the menu's numbers skip or repeat and the record found
// is another row's, nothing is current and the result is false.
bool POSITIONPT(Session& s);
// SELMENU: draws the window and runs the picker; the picked item or 0.
int SELMENU(Session& s, int fromeditor);
// CHOICEFUNC: the picker's callback (registered under that name while a
// menu window is shown).
AchoiceReply CHOICEFUNC(Session& s, const MenuWindow& w, AchoiceMode status, int element,
                        int rel_pos);
// The help line text of item `item`: cut, trimmed and centred.
std::string help_line(const Publics& p, const MenuWindow& w, int item);

// NEXTHIGHER and ADDSUBMENU, for the menu editor.
int NEXTHIGHER(Session& s);
bool ADDSUBMENU(Session& s);

// Loaded item count as the arrays hold it: XCURRCOUNT within 0 .. 99.
int loaded_count(const Publics& p);

}  // namespace qv
