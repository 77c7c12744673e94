// REDISPLAY: the screen frame, date, clock, help text, set name and the
// menu window.
#include "screen/redisplay.h"

#include <algorithm>
#include <cmath>

#include "routines/strings.h"
#include "runtime/failure.h"
#include "screen/boxes.h"
#include "screen/colors.h"
#include "screen/menu_window.h"
#include "store/menu_store.h"

namespace qv {
namespace {

// Paints the screen from the outside in: cleared background, frame, texts on the frame, then the
// menu window, whose picker runs before REDISPLAY returns. The mode decides the frame's top row,
// and that row offset is passed on so the date, clock, help text and set name land on the frame's
// own lines. The choice comes back through XCURRITEM, not through the return value.
constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};

// Redraw-only mode: the colour settings go back into the menu's title record.
void write_back_menu_colours(Session& s) {
  Tables& t = s.rt.tables;
  t.select(kTitleArea);
  // At end of file the menu has no title record, so there is nothing to write the colours into.
  if (!t.eof()) store_menu_colours(t, s.pub);
  t.select(kItemArea);
}

// The column of the administrator's help text: 40 - L / 2 with L its length
// + 3, the fraction of the whole expression dropped (towards zero), so that
// a text of 20 characters stands in columns 28-49.
int help_column(size_t length) {
  const double l = static_cast<double>(std::min<size_t>(length, 65535)) + 3;
  // Halving must keep the fraction until the end: length 20 gives 40 - 11.5 = 28.5, so 28, where
  // whole-number division would give 29.
  return static_cast<int>(std::trunc(40 - l / 2));
}

void draw_edit_rows(Session& s) {
  Display& scr = s.rt.display;
  const Publics& p = s.pub;
  CLEAR2324(s);
  scr.say(23, 2, "QUORVANE 1.1");
  // The label has 18 characters, so label and name together end at column 77 whatever the name's
  // length.
  const int at = 60 - static_cast<int>(p.XCURRSET.size());
  scr.say(23, at, "Current menu set: " + upper(p.XCURRSET));
  scr.say(24, 2, command_hint(whole(p.XCURRMENU)));
}

void draw_frame_texts(Session& s, int adder) {
  Display& scr = s.rt.display;
  Publics& p = s.pub;
  scr.set_standard(static_cast<uint8_t>(p.GDATECLR));
  if (p.XDISPDATE) scr.say(adder, 3, date_text(s.rt.platform.today()));
  if (p.XDISPTIME) {
    scr.say(adder, 67, " ");
    scr.say(adder, 76, " ");
    s.start_clock(adder, 68, static_cast<uint8_t>(p.GDATECLR));
  }
  if (!p.XUSERHELP.empty()) {
    scr.say(22 + adder, help_column(p.XUSERHELP.size()), " " + p.XUSERHELP + " ");
  }
  if (p.XCURRSET != "DEFAULT") {
    scr.say(22 + adder, 75 - static_cast<int>(p.XCURRSET.size()), " " + p.XCURRSET + " ");
  }
}

}  // namespace

std::string date_text(const CivilDate& d) {
  // A month outside 1 to 12 is shown as January, which keeps the index within kMonths.
  const int m = (d.month >= 1 && d.month <= 12) ? d.month - 1 : 0;
  std::string text = " ";
  text += kMonths[m];
  text += ' ';
  text += std::to_string(d.day);
  text += ", ";
  text += std::to_string(d.year);
  text += ' ';
  return text;
}

std::string command_hint(int menu) {
  return std::string("<<< Press / for commands, Enter to go to a submenu, ") +
         (menu != 1 ? "Esc for previous menu>>>" : "Arrow keys to select >>>");
}

bool REDISPLAY(Session& s, int fromeditor) {
  ProcFrame frame(s.rt.procs, "REDISPLAY");
  Display& scr = s.rt.display;
  Publics& p = s.pub;
  // The clock stops before the screen is cleared and starts again only in draw_frame_texts, so
  // with XDISPTIME off it stays stopped.
  s.clock.stop();
  if (fromeditor == kRedrawOnlyMode) {
    SETCOLORS(s);
    POSITIONPT(s);
    // Must come before LOADARRAY, which loads the colour settings from the title record and would
    // overwrite changed ones. POSITIONPT comes first because it finds that record.
    write_back_menu_colours(s);
  }
  scr.set_standard(static_cast<uint8_t>(p.GFRAMECLR));
  scr.cls(scr.current_attr());
  int adder;
  if (fromeditor != kRunMode) {
    adder = 0;
    scr.double_border(0, 1, 22, 78);
    scr.set_standard(static_cast<uint8_t>(p.GSTDCOMMCL));
    if (fromeditor == kEditMode) draw_edit_rows(s);
  } else {
    adder = 1;
    scr.double_border(1, 1, 23, 78);
  }
  draw_frame_texts(s, adder);
  LOADARRAY(s);
  // Set after LOADARRAY, since that call may have changed the working colours to this menu's own.
  scr.set_standard(static_cast<uint8_t>(p.MSTDCLR));
  scr.set_enhanced(static_cast<uint8_t>(p.MENHCLR));
  scr.set_unselected(static_cast<uint8_t>(p.MENHCLR));
  const int picked = SELMENU(s, fromeditor);
  // A result of 0 means nothing was picked; XCURRITEM then keeps the place CHOICEFUNC last
  // recorded.
  if (picked != 0) p.XCURRITEM = whole_number(picked);
  if (fromeditor == kRedrawOnlyMode) {
    scr.set_standard(static_cast<uint8_t>(p.GSTDCOMMCL));
    scr.set_enhanced(static_cast<uint8_t>(p.GENHCOMMCL));
  }
  return true;
}

}  // namespace qv
