// Colours: the defaults, each menu's own colours from its title record, the
// monochrome set, a missing title record, and colour fields out of range.
#include "screen/colors.h"

#include <gtest/gtest.h>

#include "screen/menu_screen.h"
#include "screen/menu_window.h"

namespace qv {
namespace {

using test::all_attr;
using test::MenuScreen;

// Checks the colours in Publics after a menu is loaded, and the attributes that then reach the
// screen. Working gathers eleven of them so that a whole set compares at once: the first four
// belong to the screen and stay the same from menu to menu, the other seven follow the current
// menu's title record. LOADARRAY brings these in, and window_colours goes one step further by
// showing the menu and sampling its window. A monochrome screen uses one fixed set instead.
struct Working {
  int gframe, gdate, gstdcomm, genhcomm, mframe, mtitle, mstd, menh, mmframe, mmstd, mmenh;
  bool operator==(const Working&) const = default;
};

// The values are matched to the fields by position, so this list must keep the order of the
// struct, as must the constants below.
Working working(const Publics& p) {
  return {p.GFRAMECLR, p.GDATECLR, p.GSTDCOMMCL, p.GENHCOMMCL, p.MFRAMECLR, p.MTITLECLR,
          p.MSTDCLR,   p.MENHCLR,  p.MMFRAMECLR, p.MMSTDCLR,   p.MMENHCLR};
}

// GoogleTest finds this by argument lookup and prints the eleven numbers when a comparison fails.
// It has to stay in the namespace of Working.
void PrintTo(const Working& w, std::ostream* os) {
  *os << w.gframe << " " << w.gdate << " " << w.gstdcomm << " " << w.genhcomm << " " << w.mframe
      << " " << w.mtitle << " " << w.mstd << " " << w.menh << " " << w.mmframe << " " << w.mmstd
      << " " << w.mmenh;
}

constexpr Working kDefaults{27, 30, 31, 48, 63, 62, 63, 224, 79, 78, 78};
// 15 is bright white on black, and 112 is black on light grey, the reverse used here for the
// highlighted item.
constexpr Working kMonochrome{15, 112, 15, 112, 15, 15, 15, 112, 112, 112, 112};

TitleRecord coloured_title(double menu, const std::string& title, int frame, int ttl, int std,
                           int enh) {
  // Starts from the ordinary title record and replaces its colours. The last three are the same
  // for every menu built here: 71, 70 and 116.
  TitleRecord t = test::menu_title(menu, title);
  t.FMFRAMECLR = frame;
  t.FMTITLECLR = ttl;
  t.FMSTDCLR = std;
  t.FMENHCLR = enh;
  t.FMMFRAMECL = 71;
  t.FMMSTDCLR = 70;
  t.FMMENHCLR = 116;
  return t;
}

// Menu 1 in blue tones, menu 2 in other colours, menu 3 without a title record.
MenuSetDescription three_menus() {
  MenuSetDescription spec;
  spec.items = {test::submenu_item(1, 1, "Second", 2), test::submenu_item(1, 2, "Third", 3),
                test::command_item(2, 1, "Who", "who"), test::command_item(3, 1, "Untitled", "x")};
  spec.titles = {coloured_title(1, "First", 31, 30, 23, 113),
                 coloured_title(2, "Second", 47, 46, 32, 79)};
  return spec;
}

// The window's parts for menu `menu` as the picker shows it.
struct WindowColours {
  int area, frame, title, item, current;
};
WindowColours window_colours(MenuScreen& m, int menu) {
  m.pub().XCURRMENU = whole_number(menu);
  m.pub().XCURRITEM = whole_number(1);
  // False is the expected result: no key is scripted, so the picker is still waiting when the run
  // ends, and the shown screen is the one it waits on.
  EXPECT_FALSE(m.redisplay());
  const MenuWindow w = menu_window_geometry(m.pub(), kRunMode);
  // Sampled are the window's corner, the frame's corner, the title row, the row below the first
  // item, and the first item, which is current because XCURRITEM was set to 1. In a menu of one
  // item, the row below it lies past the list.
  return {m.shown_attr(w.top, w.left), m.shown_attr(w.top + 1, w.left + 3),
          m.shown_attr(w.top + 2, w.left + 4), m.shown_attr(w.top + 6, w.left + 5),
          m.shown_attr(w.top + 5, w.left + 5)};
}

TEST(Colors, DefaultsUntilTheFirstMenuLoadThenTheTitleRecords) {
  MenuScreen m(three_menus());
  // Opening the set has not yet read a title record, so menu 1's own colours appear only after
  // LOADARRAY.
  EXPECT_EQ(working(m.pub()), kDefaults);
  EXPECT_EQ(m.pub().XMENHCLR, whole_number(224));
  EXPECT_EQ(m.pub().DMENHCLR, 224);
  LOADARRAY(m.s());
  EXPECT_EQ(working(m.pub()), (Working{27, 30, 31, 48, 31, 30, 23, 113, 71, 70, 116}));
  EXPECT_EQ(m.pub().XMFRAMECLR, whole_number(31));  // the settings follow the menu
  m.pub().XCURRMENU = whole_number(2);
  LOADARRAY(m.s());
  EXPECT_EQ(working(m.pub()), (Working{27, 30, 31, 48, 47, 46, 32, 79, 71, 70, 116}));

  const WindowColours one = window_colours(m, 1);
  EXPECT_EQ(one.area, 31);
  EXPECT_EQ(one.frame, 31);
  EXPECT_EQ(one.title, 30);
  EXPECT_EQ(one.item, 23);
  EXPECT_EQ(one.current, 113);
  EXPECT_EQ(m.shown_attr(0, 0), 27);  // the screen colours stay the settings'
  const WindowColours two = window_colours(m, 2);
  EXPECT_EQ(two.frame, 47);
  EXPECT_EQ(two.current, 79);
}

TEST(Colors, MonochromeIgnoresTitleRecordsAndDrawsNoShadow) {
  MenuScreen m(three_menus(), /*color=*/false);
  EXPECT_FALSE(m.pub().COLORMON);
  EXPECT_FALSE(m.pub().SHADOWING);
  EXPECT_EQ(working(m.pub()), kMonochrome);
  // Menu 3 has no title record, yet it must look like the others here: the fixed set wins over
  // that case too.
  for (int menu : {1, 2, 3}) {
    const WindowColours c = window_colours(m, menu);
    EXPECT_EQ(working(m.pub()), kMonochrome) << menu;
    EXPECT_EQ(c.area, 15);
    EXPECT_EQ(c.frame, 15);
    EXPECT_EQ(c.title, 15);
    EXPECT_EQ(c.item, 15);
    EXPECT_EQ(c.current, 112);
    EXPECT_EQ(m.shown_attr(0, 0), 15);
    for (int r = 0; r < 25; ++r)
      for (int col = 0; col < 80; ++col) ASSERT_NE(m.shown_attr(r, col), 8) << r << "," << col;
  }
}

TEST(Colors, MonochromeFlagForcesTheMonochromeSetOnAColourScreen) {
  MenuScreen m(three_menus());
  // The flag takes effect at the next LOADARRAY. Clearing it and loading again brings back both
  // COLORMON and the title record's 31.
  m.pub().MONOCHROME = true;
  LOADARRAY(m.s());
  EXPECT_FALSE(m.pub().COLORMON);
  EXPECT_EQ(working(m.pub()), kMonochrome);
  m.pub().MONOCHROME = false;
  LOADARRAY(m.s());
  EXPECT_TRUE(m.pub().COLORMON);
  EXPECT_EQ(m.pub().MFRAMECLR, 31);
}

TEST(Colors, AMenuWithoutTitleRecordIsDrawnInAttributeZero) {
  MenuScreen m(three_menus());
  // The missing record gives zeros rather than the defaults or the colours of the menu shown
  // before.
  const WindowColours c = window_colours(m, 3);
  EXPECT_EQ(m.pub().XCURRTITLE, "");
  EXPECT_EQ(c.area, 0);
  EXPECT_EQ(c.frame, 0);
  EXPECT_EQ(c.title, 0);
  EXPECT_EQ(c.item, 0);
  EXPECT_EQ(c.current, 0);
  EXPECT_EQ(m.pub().MMFRAMECLR, 0);
  const MenuWindow w = menu_window_geometry(m.pub(), kRunMode);
  EXPECT_EQ(m.shown(w.top + 5, w.left + 5, 9), " Untitled");  // the text is there, unseen
  EXPECT_EQ(m.shown_attr(w.bottom + 1, w.left + 2), 8);       // the shadow still falls
  // The next menu with a title record brings its colours back.
  EXPECT_EQ(window_colours(m, 1).frame, 31);
}

TEST(Colors, Attribute224IsBlackOnYellowBecauseBlinkingIsOff) {
  MenuSetDescription spec;
  spec.items = {test::command_item(1, 1, "One", "x")};
  spec.titles = {test::menu_title(1, "Default colours")};
  // The MenuScreen constructor has switched blinking off, which the last check of this test relies
  // on.
  MenuScreen d(spec);
  EXPECT_FALSE(d.redisplay());
  const MenuWindow w = menu_window_geometry(d.pub(), kRunMode);
  const uint8_t a = d.shown_attr(w.top + 5, w.left + 5);
  EXPECT_EQ(a, 224);
  EXPECT_EQ(a & 0x0F, 0);         // black text
  EXPECT_EQ((a >> 4) & 0x07, 6);  // on brown, made bright (yellow) by bit 7 ...
  EXPECT_TRUE(d.platform().shown().bright_background());  // ... not blinking
}

TEST(Colors, ColourFieldsOutOfRangeGiveTheirLowEightBits) {
  MenuSetDescription spec;
  spec.items = {test::command_item(1, 1, "One", "x"), test::command_item(1, 2, "Two", "x")};
  // Only the low byte counts: 999 gives 231, -1 gives 255, 300 gives 44 and -16 gives 240.
  spec.titles = {coloured_title(1, "Odd", 999, -1, 300, -16)};
  MenuScreen m(spec);
  const WindowColours c = window_colours(m, 1);
  EXPECT_EQ(c.frame, 999 & 0xFF);
  EXPECT_EQ(c.title, 255);
  EXPECT_EQ(c.item, 300 - 256);
  EXPECT_EQ(c.current, 240);
  // The values in Publics are already reduced to a byte, not merely cut when a cell is drawn.
  for (int v : {m.pub().MFRAMECLR, m.pub().MTITLECLR, m.pub().MSTDCLR, m.pub().MENHCLR}) {
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 255);
  }
}

}  // namespace
}  // namespace qv
