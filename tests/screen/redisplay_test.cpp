// The whole screen of one redraw: the screen maps of run, edit and
// redraw-only mode, the frame-line texts, and the clock started by it.
#include "screen/redisplay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys.h"
#include "screen/menu_screen.h"
#include "screen/menu_window.h"
#include "support/screen_picture.h"

namespace qv {
namespace {

using test::all_attr;
using test::MenuScreen;
using test::repeat;

// kFrameClr colours the whole background, not just the border lines: in the attribute maps below
// '.' stands for it on blank cells and line cells alike. kStdComm is the colour of the two command
// rows in edit mode, and also the standard colour left in force after a redraw-only call.
constexpr int kFrameClr = 27, kDateClr = 30, kStdComm = 31;
// A minute is 65,544 / 60, about 1,092 ticks. The longest test here lets little more than a
// hundred pass, so the minutes stay at 00 and just the colon changes.
constexpr uint32_t kOnePm = 852072;  // 13 x 65,544 ticks: " 1:00 pm"

// Menu 1 holds Tools and Calendar, menu 2 holds Who. The texts fix the window sizes in the
// pictures, so changing a string here means redrawing them.
MenuSetDescription two_menus() {
  MenuSetDescription spec;
  // "Shows the calendar" has 18 characters and, with a blank on either side, accounts for the 20
  // cells inside the main window, although the text on show there is the shorter "More tools". Who
  // has no description, so menu 2 is drawn without the description band at the bottom.
  spec.items = {test::submenu_item(1, 1, "Tools", 2, "More tools"),
                test::command_item(1, 2, "Calendar", "cal", "Shows the calendar"),
                test::command_item(2, 1, "Who", "who")};
  spec.titles = {test::menu_title(1, "Main"), test::menu_title(2, "Tools")};
  return spec;
}

// A screen with the date and the clock on, at one o'clock.
void frame_texts_on(MenuScreen& m) {
  // These settings are read by the redraw, so this has to run before redisplay() is called. The
  // tests that leave it out rely on both switches being off in a new MenuScreen.
  m.pub().XDISPDATE = true;
  m.pub().XDISPTIME = true;
  m.platform().set_start_ticks(kOnePm);
}

// Redraws in `mode`; Enter at tick 5 ends the picker after the clock's first tick.
void redraw(MenuScreen& m, int mode) {
  // In run and edit mode the redraw waits in the picker for a key, so the key must be scripted
  // before the call. Redraw-only mode does not wait and is called directly instead of through this
  // helper.
  m.platform().key_at(5, key::kEnter);
  EXPECT_TRUE(m.redisplay(mode));
}

// Run mode: the frame two cells in from the screen's edges, the date from
// column 3 and the clock in 67-76 on its top line (the first showing has a
// blank colon), the help text centred and the set name ending at 76 on its
// bottom line; the menu window in the middle with its shadow.
const char* const kRunModePicture = R"(

 ╔═ March 7, 1991 ═════════════════════════════════════════════════  1 00 pm ═╗
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                           ╔════════════════════╗                           ║
 ║                           ║        Main        ║                           ║
 ║                           ╟────────────────────╢                           ║
 ║                           ║                    ║                           ║
 ║                           ║  Tools             ║                           ║
 ║                           ║  Calendar          ║                           ║
 ║                           ║                    ║                           ║
 ║                           ╟────────────────────╢                           ║
 ║                           ║     More tools     ║                           ║
 ║                           ╚════════════════════╝                           ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ╚══════════════════════════ Call 4711 for help!! ════════════════════ SALES ═╝

)";
// One letter for each screen cell, 25 rows of 80. The date run is 15 cells, " March 7, 1991 " with
// its two blanks, in columns 3-17; the clock run is the eight clock cells 68-75 with a blank on
// both sides. The window fills rows 6-17 and columns 26-53, which leaves a margin outside its
// drawn frame. The shadow is the same rectangle moved one row down and two columns right, so it
// shows in columns 54-55 and on row 18.
const char* const kRunModeAttrs = R"(
................................................................................
...ddddddddddddddd.................................................dddddddddd...
................................................................................
................................................................................
................................................................................
................................................................................
..........................wwwwwwwwwwwwwwwwwwwwwwwwwwww..........................
..........................wwwwwwwwwwwwwwwwwwwwwwwwwwwwss........................
..........................wwwwttttttttttttttttttttwwwwss........................
..........................wwwwwwwwwwwwwwwwwwwwwwwwwwwwss........................
..........................wwwwwwwwwwwwwwwwwwwwwwwwwwwwss........................
..........................wwwwwhhhhhhhhhhhhhhhhhhwwwwwss........................
..........................wwwwwwwwwwwwwwwwwwwwwwwwwwwwss........................
..........................wwwwwwwwwwwwwwwwwwwwwwwwwwwwss........................
..........................wwwwwwwwwwwwwwwwwwwwwwwwwwwwss........................
..........................wwwwwwwwwwwwwwwwwwwwwwwwwwwwss........................
..........................wwwwwwwwwwwwwwwwwwwwwwwwwwwwss........................
..........................wwwwwwwwwwwwwwwwwwwwwwwwwwwwss........................
............................ssssssssssssssssssssssssssss........................
................................................................................
................................................................................
................................................................................
................................................................................
............................dddddddddddddddddddddd....................ddddddd...
................................................................................
)";
// The screen colour, the date colour, and the menu window's colours of the
// default title record: frame and items, title, the picked item, the shadow.
const test::AttrLegend kRunModeLegend = {{'.', kFrameClr}, {'d', kDateClr}, {'w', 63},
                                         {'t', 62},        {'h', 224},      {'s', 8}};

// Compares characters and colours of the full screen, then ties the picture to the geometry
// function and to the state the picker leaves behind.
TEST(Redisplay, RunModeScreenMap) {
  MenuScreen m(two_menus());
  frame_texts_on(m);
  m.pub().XUSERHELP = "Call 4711 for help!!";
  // The picture holds a text of exactly this length: with its two blanks it takes 22 cells from
  // column 28. Another length would move the text, so the test stops here rather than report a
  // confusing picture mismatch.
  ASSERT_EQ(m.pub().XUSERHELP.size(), 20u);
  redraw(m, kRunMode);
  EXPECT_TRUE(test::shows_picture(m.rig.rt().display.buffer(), kRunModePicture, kRunModeAttrs,
                                  kRunModeLegend));
  // The window's geometry (what a mouse click is measured against) agrees
  // with where it is drawn; the picked item is stored.
  const MenuWindow w = menu_window_geometry(m.pub(), kRunMode);
  // The window's top is row 6 and its left is column 26, so this reads row 11 from column 31. That
  // is the first cell of the highlight bar, which starts one blank before the item's text.
  EXPECT_EQ(m.text(w.top + 5, w.left + 5, 6), " Tools");
  // Enter came without any arrow key before it, so the pick is the item highlighted at the start,
  // the first one.
  EXPECT_EQ(m.pub().XCURRITEM, whole_number(1));
  EXPECT_EQ(m.keyboard().lastkey(), key::kEnter);
}

// The fraction is dropped after the subtraction, not inside the division. For 20 characters 40 -
// 11.5 = 28.5 gives column 28, whereas the integer expression 40 - 23 / 2 would give 29. The
// column is that of the blank before the text, not of its first letter.
TEST(Redisplay, HelpTextIsCentredWithTheFractionDropped) {
  struct Case {
    std::string help;
    int from;  // 40 - (length + 3) / 2, the fraction dropped
  };
  // Lengths 20, 4 and 50 leave a half to drop (28.5, 36.5 and 13.5), while length 3 comes out even
  // at 37. The 50-character text ends with its blank in column 64, still clear of the set name
  // further right.
  for (const Case& c : {Case{"Call 4711 for help!!", 28}, Case{"Odd", 37}, Case{"Even", 36},
                        Case{std::string(50, 'h'), 13}}) {
    // A new screen for each case, so that a longer text from an earlier redraw cannot remain
    // beside a shorter one.
    MenuScreen m(two_menus());
    m.pub().XUSERHELP = c.help;
    redraw(m, kRunMode);
    EXPECT_EQ(m.text(23, c.from, int(c.help.size()) + 2), " " + c.help + " ") << c.help;
    // The cells just outside the two blanks must still be border line, which catches a text that
    // is shifted or padded too widely.
    EXPECT_EQ(m.text(23, c.from - 1, 1), "═") << c.help;
    EXPECT_EQ(m.text(23, c.from + int(c.help.size()) + 2, 1), "═") << c.help;
  }
}

// The start time is set although the clock is switched off, so it is the switch and not a missing
// time that keeps the clock away.
TEST(Redisplay, WithoutDateAndClockTheTopLineIsUnbroken) {
  MenuScreen m(two_menus());
  m.platform().set_start_ticks(kOnePm);
  redraw(m, kRunMode);
  EXPECT_EQ(m.text(1, 1, 78), "╔" + repeat("═", 76) + "╗");
  EXPECT_FALSE(m.s().clock.installed());
  // Columns 1-69 end just before the blank in front of the set name, which takes columns 70-76.
  // The name is therefore outside this check.
  EXPECT_EQ(m.text(23, 1, 69), "╚" + repeat("═", 68));  // no help text either
}

// The name has to be compared as a whole: a test for the prefix DEFAULT would wrongly hide the set
// DEFAULTS too.
TEST(Redisplay, TheDefaultSetIsNotNamedButDefaultsIs) {
  {
    MenuScreen m(two_menus());
    m.pub().XCURRSET = "DEFAULT";
    redraw(m, kRunMode);
    EXPECT_EQ(m.text(23, 1, 78), "╚" + repeat("═", 76) + "╝");
  }
  {
    MenuScreen m(two_menus());
    m.pub().XCURRSET = "DEFAULTS";
    redraw(m, kRunMode);
    // The name's right end is fixed and longer names grow to the left. The eight letters sit in
    // columns 68-75, with blanks in 67 and 76, and the border resumes at 77.
    EXPECT_EQ(m.text(23, 66, 13), "═ DEFAULTS ═╝");
    EXPECT_TRUE(all_attr(m.rig.rt().display.buffer(), 23, 67, 23, 76, kDateClr));
  }
}

// Edit mode, in the top menu and in menu 2: the frame one row higher, in
// rows 0-22, and the window with it; rows 23 and 24 in the editor's command
// colour hold its title, the set, and the command hints, which differ in a
// submenu.
const char* const kEditTopMenuPicture = R"(
 ╔═ March 7, 1991 ═════════════════════════════════════════════════  1 00 pm ═╗
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                           ╔════════════════════╗                           ║
 ║                           ║        Main        ║                           ║
 ║                           ╟────────────────────╢                           ║
 ║                           ║                    ║                           ║
 ║                           ║  Tools             ║                           ║
 ║                           ║  Calendar          ║                           ║
 ║                           ║                    ║                           ║
 ║                           ╟────────────────────╢                           ║
 ║                           ║     More tools     ║                           ║
 ║                           ╚════════════════════╝                           ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ╚══════════════════════════════════ Help ════════════════════════════ Sales ═╝
  QUORVANE 1.1                                         Current menu set: SALES
  <<< Press / for commands, Enter to go to a submenu, Arrow keys to select >>>
)";
// Same layout as in run mode, one row higher: the window is on rows 5-16 and the lowest shadow row
// is 17. The help text "Help" starts with its blank in column 36, from 40 - 3.5 with the fraction
// dropped. Both command rows are coloured over their full 80 cells, including the blanks.
const char* const kEditTopMenuAttrs = R"(
...ddddddddddddddd.................................................dddddddddd...
................................................................................
................................................................................
................................................................................
................................................................................
..........................wwwwwwwwwwwwwwwwwwwwwwwwwwww..........................
..........................wwwwwwwwwwwwwwwwwwwwwwwwwwwwss........................
..........................wwwwttttttttttttttttttttwwwwss........................
..........................wwwwwwwwwwwwwwwwwwwwwwwwwwwwss........................
..........................wwwwwwwwwwwwwwwwwwwwwwwwwwwwss........................
..........................wwwwwhhhhhhhhhhhhhhhhhhwwwwwss........................
..........................wwwwwwwwwwwwwwwwwwwwwwwwwwwwss........................
..........................wwwwwwwwwwwwwwwwwwwwwwwwwwwwss........................
..........................wwwwwwwwwwwwwwwwwwwwwwwwwwwwss........................
..........................wwwwwwwwwwwwwwwwwwwwwwwwwwwwss........................
..........................wwwwwwwwwwwwwwwwwwwwwwwwwwwwss........................
..........................wwwwwwwwwwwwwwwwwwwwwwwwwwwwss........................
............................ssssssssssssssssssssssssssss........................
................................................................................
................................................................................
................................................................................
................................................................................
....................................dddddd............................ddddddd...
cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc
cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc
)";
// This window is 9 rows high against 12 in the top menu: it has one item fewer and lacks the two
// rows of the description band, the divider and the text. Its inside is 7 cells wide, the five
// letters of "Tools" and two blanks.
const char* const kEditSubmenuPicture = R"(
 ╔═ March 7, 1991 ═════════════════════════════════════════════════  1 00 pm ═╗
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                  ╔═══════╗                                 ║
 ║                                  ║ Tools ║                                 ║
 ║                                  ╟───────╢                                 ║
 ║                                  ║       ║                                 ║
 ║                                  ║  Who  ║                                 ║
 ║                                  ║       ║                                 ║
 ║                                  ╚═══════╝                                 ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ╚══════════════════════════════════ Help ════════════════════════════ Sales ═╝
  QUORVANE 1.1                                         Current menu set: SALES
  <<< Press / for commands, Enter to go to a submenu, Esc for previous menu>>>
)";
// The window covers rows 7-15 and columns 33-47. The title colour spans the whole inside of the
// frame, 7 cells, while the highlight bar leaves one cell free at either end and is 5 wide.
const char* const kEditSubmenuAttrs = R"(
...ddddddddddddddd.................................................dddddddddd...
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
.................................wwwwwwwwwwwwwww................................
.................................wwwwwwwwwwwwwwwss..............................
.................................wwwwtttttttwwwwss..............................
.................................wwwwwwwwwwwwwwwss..............................
.................................wwwwwwwwwwwwwwwss..............................
.................................wwwwwhhhhhwwwwwss..............................
.................................wwwwwwwwwwwwwwwss..............................
.................................wwwwwwwwwwwwwwwss..............................
.................................wwwwwwwwwwwwwwwss..............................
...................................sssssssssssssss..............................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
....................................dddddd............................ddddddd...
cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc
cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc
)";
// Adds 'c' for the command rows to the run-mode letters. The menu window's colours are the same in
// both modes.
const test::AttrLegend kEditModeLegend = {
    {'.', kFrameClr}, {'d', kDateClr}, {'c', kStdComm}, {'w', 63}, {'t', 62}, {'h', 224}, {'s', 8}};

// Runs the same check for the top menu and the submenu, which differ in window size, description
// band and the end of the hint line.
TEST(Redisplay, EditModeScreenMap) {
  struct Case {
    int menu;
    const char* picture;
    const char* attrs;
  };
  for (const Case& c : {Case{1, kEditTopMenuPicture, kEditTopMenuAttrs},
                        Case{2, kEditSubmenuPicture, kEditSubmenuAttrs}}) {
    MenuScreen m(two_menus());
    frame_texts_on(m);
    // Mixed case on purpose of the check: the border shows the name as stored, "Sales", while the
    // command row shows it in capitals, "SALES".
    m.pub().XCURRSET = "Sales";
    m.pub().XUSERHELP = "Help";
    // Selects the menu to draw and must be set before the redraw. The geometry call further down
    // reads the same setting, so it measures the menu that was drawn.
    m.pub().XCURRMENU = whole_number(c.menu);
    redraw(m, kEditMode);
    EXPECT_TRUE(
        test::shows_picture(m.rig.rt().display.buffer(), c.picture, c.attrs, kEditModeLegend))
        << "menu " << c.menu;
    // The window's geometry sits one row higher than in run mode and agrees
    // with where the window is drawn.
    const MenuWindow w = menu_window_geometry(m.pub(), kEditMode);
    EXPECT_EQ(w.top, menu_window_geometry(m.pub(), kRunMode).top - 1);
    // The drawn frame starts one row down and three columns in from the window's own corner,
    // because the window includes a margin around it.
    EXPECT_EQ(m.text(w.top + 1, w.left + 3, 1), "╔");
  }
}

// Follows the colour settings through the call: from the public variables into the current menu's
// title record, and from there to the cells on the screen.
TEST(Redisplay, RedrawOnlyModeStoresTheColoursAndReturnsAtOnce) {
  MenuScreen m(two_menus());
  Publics& p = m.pub();
  // Seven different values, so that two settings stored in each other's field would be noticed.
  // The last three are checked in the record but not on the screen.
  p.XMFRAMECLR = whole_number(17);
  p.XMTITLECLR = whole_number(18);
  p.XMSTDCLR = whole_number(19);
  p.XMENHCLR = whole_number(20);
  p.XMMFRAMECL = whole_number(21);
  p.XMMSTDCLR = whole_number(22);
  p.XMMENHCLR = whole_number(23);
  // The second item is picked beforehand; it must survive the call and be the one drawn
  // highlighted.
  p.XCURRITEM = whole_number(2);
  EXPECT_TRUE(m.redisplay(kRedrawOnlyMode));  // no key scripted: it never waits
  EXPECT_EQ(m.platform().waits(), 0);
  EXPECT_EQ(p.XCURRITEM, whole_number(2));
  // The title record of menu 1 holds the settings now.
  POSITIONPT(m.s());
  // current_title() reads the record that POSITIONPT has moved to, and POSITIONPT goes by
  // XCURRMENU. After changing XCURRMENU it has to be called again before the title is read.
  const TitleRecord t = current_title(m.rig.rt());
  // Compares just the first four characters, so anything that follows the name in the stored field
  // does not matter.
  EXPECT_EQ(t.TITLE.substr(0, 4), "Main");
  EXPECT_EQ(t.FMFRAMECLR, 17);
  EXPECT_EQ(t.FMTITLECLR, 18);
  EXPECT_EQ(t.FMSTDCLR, 19);
  EXPECT_EQ(t.FMENHCLR, 20);
  EXPECT_EQ(t.FMMFRAMECL, 21);
  EXPECT_EQ(t.FMMSTDCLR, 22);
  EXPECT_EQ(t.FMMENHCLR, 23);
  // Menu 2's record is untouched.
  m.pub().XCURRMENU = whole_number(2);
  POSITIONPT(m.s());
  // 63 is the default frame colour, the 'w' of the maps above; finding 17 here would mean the
  // settings had been written to the wrong record.
  EXPECT_EQ(current_title(m.rig.rt()).FMFRAMECLR, 63);
  // The frame of edit mode, without rows 23 and 24; the menu in the stored colours.
  EXPECT_EQ(m.text(22, 1, 1), "╚");
  EXPECT_EQ(m.text(23, 0, 80), std::string(80, ' '));
  EXPECT_TRUE(all_attr(m.rig.rt().display.buffer(), 23, 0, 24, 79, kFrameClr));
  // Back to menu 1, the one on the screen. The geometry depends on the current menu, and with menu
  // 2 still selected the offsets below would point at the wrong cells.
  m.pub().XCURRMENU = whole_number(1);
  const MenuWindow w = menu_window_geometry(p, kRedrawOnlyMode);
  // The four cells are the frame's corner, the first title cell, and the first bar cell of items 1
  // and 2. Item 1 is in the standard colour because the pick is on item 2.
  EXPECT_EQ(m.attr(w.top + 1, w.left + 3), 17);
  EXPECT_EQ(m.attr(w.top + 2, w.left + 4), 18);
  EXPECT_EQ(m.attr(w.top + 5, w.left + 5), 19);
  EXPECT_EQ(m.attr(w.top + 6, w.left + 5), 20);  // item 2, picked
  // Afterwards the editor's command colours are in force.
  EXPECT_EQ(m.scr().standard(), kStdComm);
  EXPECT_EQ(m.scr().enhanced(), 48);
}

// --- The clock started by the redraw ---

// The clock's eight cells in each presented frame, without repeats.
std::vector<std::string> clock_texts(MenuScreen& m, int row) {
  // Works on recorded frames, so record_frames(true) must be set before the redraw. The row is a
  // parameter because the clock's line depends on the mode.
  std::vector<std::string> texts;
  for (const ScreenBuffer& f : m.platform().frames()) {
    const std::string t = f.text_utf8(row, 68, 8);
    // Drops a text only when it equals the one just before it. A text that returns later is kept,
    // which is how " 1 00 pm" can appear twice in a blinking sequence.
    if (texts.empty() || texts.back() != t) texts.push_back(t);
  }
  return texts;
}

TEST(RedisplayClock, ShowsTheTimeAfterATickWithABlinkingColon) {
  MenuScreen m(two_menus());
  frame_texts_on(m);
  m.platform().record_frames(true);
  // Forty ticks leave room for two colon changes of 18 ticks each after the first showing, but not
  // for a third, which would need 54. This gives the blank, colon, blank sequence expected below.
  m.platform().key_at(40, key::kEnter);
  EXPECT_TRUE(m.redisplay());
  // Until the first tick the cells show the frame; then the time, the colon
  // shown every other 18 ticks.
  EXPECT_EQ(clock_texts(m, 1),
            (std::vector<std::string>{repeat("═", 8), " 1 00 pm", " 1:00 pm", " 1 00 pm"}));
  EXPECT_EQ(m.attr(1, 68), kDateClr);
  EXPECT_EQ(m.attr(1, 75), kDateClr);
}

// Follows the clock beyond the redraw: it goes on running after redisplay() returns, is stopped by
// hand, and is started again by the next redraw.
TEST(RedisplayClock, RepaintsItsCellsAndStopsKeepingThem) {
  MenuScreen m(two_menus());
  frame_texts_on(m);
  m.platform().key_at(5, key::kEnter);
  EXPECT_TRUE(m.redisplay());
  EXPECT_TRUE(m.s().clock.installed());
  // Overwrites the clock's cells from outside, so that seeing the time again proves a new write
  // and not a leftover.
  m.scr().say(1, 68, "XXXXXXXX");
  // At about 18.2 ticks a second, 0.1 seconds is just under two ticks. The clock is repainted
  // while the keyboard waits, and the result 0 means that no key arrived.
  EXPECT_EQ(m.keyboard().inkey(0.1), 0);  // a tick passes
  EXPECT_EQ(m.text(1, 68, 8), " 1 00 pm");
  // UNCLOCK12: the cells keep the last time shown, and nothing writes them again.
  m.s().clock.stop();
  // Three seconds are about 54 ticks, enough for a running clock to change its colon, so an
  // unchanged text shows that the blinking has ended.
  EXPECT_EQ(m.keyboard().inkey(3.0), 0);
  EXPECT_EQ(m.text(1, 68, 8), " 1 00 pm");
  // The unchanged text alone would also fit a clock that kept writing the same time. Foreign text
  // that stays in place rules that out.
  m.scr().say(1, 68, "XXXXXXXX");
  EXPECT_EQ(m.keyboard().inkey(3.0), 0);
  EXPECT_EQ(m.text(1, 68, 8), "XXXXXXXX");
  // The next redraw stops the old clock first and starts it on the new frame.
  m.platform().key_after(5, key::kEnter);
  // The Enter for this redraw is scripted relative to the present moment, since tick 5 has long
  // passed by now.
  EXPECT_TRUE(m.redisplay());
  // Column 67 is the blank before the clock and 68 the leading blank of " 1 00 pm". Both are blank
  // whether the colon is shown or not, and neither the X's nor a bare border line would match.
  EXPECT_EQ(m.text(1, 67, 10).substr(0, 2), "  ");
  EXPECT_TRUE(m.s().clock.installed());
}

// The clock has to follow the frame, whose top line is on row 0 in edit mode.
TEST(RedisplayClock, EditModeClockIsOnRowZero) {
  MenuScreen m(two_menus());
  frame_texts_on(m);
  m.platform().key_at(40, key::kEnter);
  EXPECT_TRUE(m.redisplay(kEditMode));
  // By tick 40 the colon has been shown and blanked again, so the text is the one without it.
  EXPECT_EQ(m.text(0, 68, 8), " 1 00 pm");
  // Row 1 is the empty inside of the frame in this mode; a clock still using the run-mode row
  // would leave its text here.
  EXPECT_EQ(m.text(1, 68, 8), std::string(8, ' '));
}

}  // namespace
}  // namespace qv
