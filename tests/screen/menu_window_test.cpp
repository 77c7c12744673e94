// The menu window: its geometry and layout cell by cell, scrolling, the
// empty menu, the picker callback (Home, End, wrapping, the letter jump, the
// keys that end the picker), redraw-only mode, and menus that break the
// rules (too many items, texts too long for the screen).
#include "screen/menu_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/tables.h"
#include "platform/keys.h"
#include "routines/strings.h"
#include "screen/menu_screen.h"
#include "support/screen_picture.h"
#include "support/wide_set.h"

namespace qv {
namespace {

using test::all_attr;
using test::MenuScreen;
using test::repeat;

// Colours of the default title record (test::menu_title).
constexpr int kFrame = 63, kTitle = 62, kStd = 63, kEnh = 224, kBackground = 27;

MenuSetDescription menu_of(const std::vector<std::pair<std::string, std::string>>& items,
                           const std::string& title = "Main menu") {
  MenuSetDescription spec;
  double n = 0;
  for (const auto& [name, help] : items)
    spec.items.push_back(test::command_item(1, ++n, name, "x", help));
  spec.titles = {test::menu_title(1, title)};
  return spec;
}

MenuSetDescription numbered_menu(int count, const std::string& help) {
  std::vector<std::pair<std::string, std::string>> items;
  for (int i = 1; i <= count; ++i) items.push_back({"Item " + std::to_string(i), help});
  return menu_of(items);
}

// The worked example: 5 items, longest prompt 15 (with its leading blank),
// title 9, longest help text 30.
MenuSetDescription worked_example() {
  return menu_of({{"Calendar", "Shows the calendar"},
                  {"Word processor", "Writes letters, memos, reports"},
                  {"Spreadsheet", "Adds up numbers"},
                  {"Mail", ""},
                  {"Backup", "Copies the disk"}});
}

TEST(MenuWindow, WorkedExampleGeometry) {
  MenuScreen m(worked_example());
  LOADARRAY(m.s());
  const MenuWindow w = menu_window_geometry(m.pub(), kRunMode);
  EXPECT_FALSE(w.nohelps);
  EXPECT_EQ(w.maxwidth, 28);
  EXPECT_EQ(w.lines, 15);
  EXPECT_EQ(w.width, 40);
  EXPECT_EQ(w.top, 5);
  EXPECT_EQ(w.left, 20);
  EXPECT_EQ(w.bottom, 19);
  EXPECT_EQ(w.right, 59);
  // Edit and redraw-only modes put the window one row higher.
  EXPECT_EQ(menu_window_geometry(m.pub(), kEditMode).top, 4);
  EXPECT_EQ(menu_window_geometry(m.pub(), kRedrawOnlyMode).top, 4);
}

// The worked example as shown, the picker waiting on item 1: the window in
// rows 5-19, columns 20-59, cleared in the frame colour with a margin of
// three columns; its frame in rows 6-18, columns 23-56, separators on rows 8
// and 16; the title centred on row 7; a blank row, the items on rows 10-14
// from column 25 (the current one highlighted), a blank row; the help text
// of item 1 centred on row 17; the shadow to the right and below.
const char* const kWorkedExamplePicture = R"(

 ╔════════════════════════════════════════════════════════════════════════════╗
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                     ╔════════════════════════════════╗                     ║
 ║                     ║           Main menu            ║                     ║
 ║                     ╟────────────────────────────────╢                     ║
 ║                     ║                                ║                     ║
 ║                     ║  Calendar                      ║                     ║
 ║                     ║  Word processor                ║                     ║
 ║                     ║  Spreadsheet                   ║                     ║
 ║                     ║  Mail                          ║                     ║
 ║                     ║  Backup                        ║                     ║
 ║                     ║                                ║                     ║
 ║                     ╟────────────────────────────────╢                     ║
 ║                     ║       Shows the calendar       ║                     ║
 ║                     ╚════════════════════════════════╝                     ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ╚════════════════════════════════════════════════════════════════════ SALES ═╝

)";
const char* const kWorkedExampleAttrs = R"(
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
....................wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww....................
....................wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwss..................
....................wwwwttttttttttttttttttttttttttttttttwwwwss..................
....................wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwss..................
....................wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwss..................
....................wwwwwhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhwwwwwss..................
....................wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwss..................
....................wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwss..................
....................wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwss..................
....................wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwss..................
....................wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwss..................
....................wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwss..................
....................wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwss..................
....................wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwss..................
....................wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwss..................
......................ssssssssssssssssssssssssssssssssssssssss..................
................................................................................
................................................................................
......................................................................ddddddd...
................................................................................
)";
// The screen's background and the set name's colour, the window's colours
// (frame, items and help text are all 63 in the default title record), the
// title, the highlighted item and the shadow.
const test::AttrLegend kWorkedExampleLegend = {{'.', kBackground}, {'d', 30},   {'w', kFrame},
                                               {'t', kTitle},      {'h', kEnh}, {'s', 8}};
static_assert(kFrame == kStd, "one letter stands for the frame and the items");

TEST(MenuWindow, WorkedExampleScreen) {
  MenuScreen m(worked_example());
  EXPECT_FALSE(m.redisplay());  // the picker waits on item 1
  EXPECT_TRUE(test::shows_picture(m.platform().shown(), kWorkedExamplePicture, kWorkedExampleAttrs,
                                  kWorkedExampleLegend));
}

TEST(MenuWindow, ShadowChangesOnlyTheAttributesOfItsCells) {
  MenuScreen with(worked_example());
  MenuScreen without(worked_example());
  without.pub().SHADOWING = false;
  EXPECT_FALSE(with.redisplay());
  EXPECT_FALSE(without.redisplay());
  const ScreenBuffer& a = with.platform().shown();
  const ScreenBuffer& b = without.platform().shown();
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) {
      EXPECT_EQ(a.at(r, c).ch, b.at(r, c).ch) << r << "," << c;
      const bool shadow =
          (r == 20 && c >= 22 && c <= 61) || (r >= 6 && r <= 20 && c >= 60 && c <= 61);
      if (shadow)
        EXPECT_EQ(a.attr(r, c), 8) << r << "," << c;
      else
        EXPECT_EQ(a.attr(r, c), b.attr(r, c)) << r << "," << c;
    }
  // Under the shadow the screen background shows through, greyed.
  EXPECT_EQ(b.attr(20, 30), kBackground);
  EXPECT_EQ(b.attr(10, 60), kBackground);
}

// " Item n" padded to the list width.
std::string item_row(int n, const MenuWindow& w) {
  const std::string p = " Item " + std::to_string(n);
  return p + std::string(static_cast<size_t>(w.maxwidth + 2) - p.size(), ' ');
}

TEST(MenuWindow, ElevenItemsWithHelpScrollTenRows) {
  MenuScreen m(numbered_menu(11, "Help"));
  EXPECT_FALSE(m.redisplay());
  const MenuWindow w = menu_window_geometry(m.pub(), kRunMode);
  EXPECT_EQ(w.top, 2);
  EXPECT_EQ(w.bottom, 21);
  const int fl = w.left + 3, list = w.left + 5, width = w.maxwidth + 2;
  EXPECT_EQ(m.shown(3, fl, 1), "╔");   // frame from _TOP + 1
  EXPECT_EQ(m.shown(20, fl, 1), "╚");  // to _BOTTOM - 1
  EXPECT_EQ(m.shown(5, fl, 1), "╟");
  EXPECT_EQ(m.shown(18, fl, 1), "╟");  // the bottom separator at _BOTTOM - 3
  for (int i = 0; i < 10; ++i) EXPECT_EQ(m.shown(7 + i, list, width), item_row(i + 1, w)) << i;
  EXPECT_EQ(m.shown(17, list, width), std::string(static_cast<size_t>(width), ' '));
  EXPECT_EQ(m.shown(19, w.left + 4, w.help_width()), strcenter("Help", w.help_width()));
  // The shadow row is 22, above the screen frame's bottom line.
  EXPECT_EQ(m.shown_attr(22, w.left + 2), 8);
  EXPECT_EQ(m.shown_attr(23, w.left + 2), kBackground);
  EXPECT_EQ(m.shown(23, 1, 60), "╚" + repeat("═", 59));

  for (int i = 0; i < 10; ++i) m.platform().key(key::kDown);
  EXPECT_FALSE(m.redisplay());
  EXPECT_EQ(m.shown(7, list, width), item_row(2, w));
  EXPECT_EQ(m.shown(16, list, width), item_row(11, w));
  EXPECT_EQ(m.shown_attr(16, list), kEnh);
  EXPECT_EQ(m.shown_attr(15, list), kStd);
  EXPECT_EQ(m.pub().XCURRITEM, whole_number(11));
  EXPECT_EQ(m.pub().RELATIVEPO, 9);
}

TEST(MenuWindow, TwelveItemsWithoutHelpShowTwelveRowsAndOneSeparator) {
  MenuScreen m(numbered_menu(12, ""));
  m.platform().key(key::kEnd);
  EXPECT_FALSE(m.redisplay());
  const MenuWindow w = menu_window_geometry(m.pub(), kRunMode);
  EXPECT_TRUE(w.nohelps);
  EXPECT_EQ(w.top, 2);
  EXPECT_EQ(w.bottom, 21);
  const int list = w.left + 5, width = w.maxwidth + 2;
  for (int i = 0; i < 12; ++i) EXPECT_EQ(m.shown(7 + i, list, width), item_row(i + 1, w)) << i;
  EXPECT_EQ(m.shown_attr(18, list), kEnh);  // End walked down to item 12 on row 18
  EXPECT_EQ(m.shown(19, w.left + 4, w.maxwidth + 4),
            std::string(static_cast<size_t>(w.maxwidth + 4), ' '));
  EXPECT_EQ(m.shown(20, w.left + 3, 1), "╚");
  for (int r = 2; r <= 21; ++r) {
    if (r == 5) continue;  // the separator below the title
    EXPECT_NE(m.shown(r, w.left + 3, 1), "╟") << r;
  }
}

TEST(MenuWindow, EmptyMenuWindow) {
  MenuSetDescription spec;
  spec.titles = {test::menu_title(1, "Nothing here")};
  MenuScreen m(spec);
  m.platform().key('x');
  int picked = -1;
  EXPECT_TRUE(m.finishes([&] {
    LOADARRAY(m.s());
    picked = SELMENU(m.s(), kRunMode);
  }));
  EXPECT_EQ(picked, 0);
  EXPECT_EQ(m.keyboard().lastkey(), 'x');
  const MenuWindow w = menu_window_geometry(m.pub(), kRunMode);
  EXPECT_EQ(w.lines, 9);
  EXPECT_EQ(w.top, 8);
  EXPECT_EQ(w.bottom, 16);
  EXPECT_EQ(w.left, 23);
  EXPECT_EQ(w.right, 56);
  EXPECT_EQ(m.text(13, 28, 24), " Empty menu - Press Esc ");
  EXPECT_TRUE(all_attr(m.rig.rt().display.buffer(), 13, 28, 13, 51, kEnh));
  EXPECT_EQ(m.text(9, 26, 28), "╔" + repeat("═", 26) + "╗");
  EXPECT_EQ(m.text(10, 27, 26), strcenter("Nothing here", 26));
  EXPECT_EQ(m.text(11, 26, 1), "╟");
  EXPECT_EQ(m.text(15, 26, 1), "╚");
  // Edit modes offer to add an item instead.
  EXPECT_EQ(menu_window_geometry(m.pub(), kEditMode).emptymsg,
            " Empty menu - Press /A to add an item ");
}

// --- The picker callback ---

class Callback : public ::testing::Test {
 protected:
  Callback()
      : m(menu_of({{"Apple", ""}, {"Banana", ""}, {"Avocado", ""}, {"", ""}, {"Cherry", ""}})) {
    LOADARRAY(m.s());
    w = menu_window_geometry(m.pub(), kRunMode);
  }
  // CHOICEFUNC for a key handed over on `element`, and the keys it stuffed.
  std::pair<int, std::vector<int>> on_key(int code, int element) {
    m.keyboard().set_lastkey(code);
    return call(3, element);
  }
  std::pair<int, std::vector<int>> call(int status, int element) {
    const int r = CHOICEFUNC(m.s(), w, status, element, element - 1);
    std::vector<int> stuffed;
    while (m.keyboard().waiting()) stuffed.push_back(m.keyboard().take());
    return {r, stuffed};
  }
  using Keys = std::vector<int>;
  MenuScreen m;
  MenuWindow w;
};

TEST_F(Callback, HomeAndEndWalkOneRowAtATime) {
  EXPECT_EQ(on_key(key::kHome, 1), std::make_pair(2, Keys{}));
  EXPECT_EQ(on_key(key::kEnd, 5), std::make_pair(2, Keys{}));
  EXPECT_EQ(on_key(key::kHome, 3), std::make_pair(2, Keys(2, key::kUp)));
  EXPECT_EQ(on_key(key::kEnd, 2), std::make_pair(2, Keys(3, key::kDown)));
}

TEST_F(Callback, WrappingStuffsEndOrHomeOnlyWhenOn) {
  EXPECT_EQ(call(1, 1), std::make_pair(2, Keys{key::kEnd}));
  EXPECT_EQ(call(2, 5), std::make_pair(2, Keys{key::kHome}));
  m.pub().WRAPPING = false;
  EXPECT_EQ(call(1, 1), std::make_pair(2, Keys{}));
  EXPECT_EQ(call(2, 5), std::make_pair(2, Keys{}));
  EXPECT_EQ(call(0, 2), std::make_pair(2, Keys{}));
}

TEST_F(Callback, EndingKeys) {
  for (int code : {key::kLeft, key::kRight, key::kEsc, key::kCtrlLeft})
    EXPECT_EQ(on_key(code, 2), std::make_pair(0, Keys{})) << code;
  EXPECT_EQ(on_key(key::kEnter, 2), std::make_pair(1, Keys{}));
}

TEST_F(Callback, LetterJump) {
  struct Case {
    int key, element;
    Keys stuffed;
  };
  const Case cases[] = {
      {'a', 3, Keys(2, key::kUp)},    // from Avocado round to Apple
      {'A', 1, Keys(2, key::kDown)},  // from Apple on to Avocado
      {'b', 2, {}},                   // only the current item matches
      {'z', 1, {}},                   // no item begins with Z
      {'c', 1, Keys(4, key::kDown)},  // past the item with an empty text
      {' ', 1, {}},                   // an empty text never matches
      {'a' + 256, 2, {key::kDown}},   // the low eight bits of a wide code
  };
  for (const Case& c : cases)
    EXPECT_EQ(on_key(c.key, c.element), std::make_pair(2, c.stuffed))
        << c.key << " on " << c.element;
}

TEST_F(Callback, KeepsThePositionAndRewritesTheHelpRow) {
  m.scr().say(w.bottom - 2, w.left + 4, "junk");
  call(0, 3);
  EXPECT_EQ(m.pub().XCURRITEM, whole_number(3));
  EXPECT_EQ(m.pub().RELATIVEPO, 2);
  // No help line in this window: the row below the list is written blank.
  EXPECT_EQ(m.text(w.bottom - 2, w.left + 4, w.help_width()),
            std::string(static_cast<size_t>(w.help_width()), ' '));
  EXPECT_EQ(m.attr(w.bottom - 2, w.left + 4), kStd);
}

// --- The picker run by SELMENU ---

struct Ended {
  int picked;
  int lastkey;
};

struct TimedKey {
  uint64_t at;
  int code;
};

// Runs the picker over the menu with the keys typed at their ticks (a key
// typed later than another finds the keys stuffed for that one worked off).
Ended pick(MenuScreen& m, const std::vector<TimedKey>& keys) {
  for (const TimedKey& k : keys) m.platform().key_at(k.at, k.code);
  int picked = -1;
  EXPECT_TRUE(m.finishes([&] {
    LOADARRAY(m.s());
    picked = SELMENU(m.s(), kRunMode);
  }));
  return {picked, m.keyboard().lastkey()};
}

TEST(Picker, WrapsInTwoStepsOnlyWhenWrappingIsOn) {
  struct Case {
    bool wrapping;
    std::vector<TimedKey> keys;
    int picked;
  };
  const Case cases[] = {
      {true, {{0, key::kUp}, {10, key::kEnter}}, 5},
      {true, {{0, key::kEnd}, {5, key::kDown}, {10, key::kEnter}}, 1},
      {false, {{0, key::kUp}, {10, key::kEnter}}, 1},
      {false, {{0, key::kEnd}, {5, key::kDown}, {10, key::kEnter}}, 5},
  };
  for (const Case& c : cases) {
    MenuScreen m(worked_example());
    m.pub().WRAPPING = c.wrapping;
    EXPECT_EQ(pick(m, c.keys).picked, c.picked) << c.wrapping << " " << c.keys.size();
  }
}

TEST(Picker, LetterJumpMovesTheCursor) {
  const MenuSetDescription abc = menu_of({{"Apple", ""}, {"Banana", ""}, {"Avocado", ""}});
  struct Case {
    int start, key, picked;
  };
  for (const Case c : {Case{3, 'a', 1}, Case{2, 'b', 2}, Case{1, 'q', 1}, Case{1, 'A', 3}}) {
    MenuScreen m(abc);
    m.pub().XCURRITEM = whole_number(c.start);
    EXPECT_EQ(pick(m, {{0, c.key}, {10, key::kEnter}}).picked, c.picked)
        << c.key << " from " << c.start;
  }
}

TEST(Picker, EndingKeysAndTheRowKeptHighlighted) {
  for (int code : {key::kLeft, key::kRight, key::kEsc, key::kCtrlLeft, key::kEnter}) {
    MenuScreen m(worked_example());
    const Ended e = pick(m, {{0, key::kDown}, {0, key::kDown}, {0, code}});
    EXPECT_EQ(e.picked, code == key::kEnter ? 3 : 0) << code;
    EXPECT_EQ(e.lastkey, code);
    EXPECT_EQ(m.pub().XCURRITEM, whole_number(3));
    EXPECT_EQ(m.pub().RELATIVEPO, 2);
    const ScreenBuffer& b = m.rig.rt().display.buffer();
    EXPECT_TRUE(all_attr(b, 12, 25, 12, 54, kEnh)) << code;
    EXPECT_TRUE(all_attr(b, 10, 25, 11, 54, kStd)) << code;
    EXPECT_TRUE(all_attr(b, 13, 25, 14, 54, kStd)) << code;
    EXPECT_EQ(b.attr(12, 24), kFrame);
    EXPECT_EQ(b.attr(12, 55), kFrame);
    // The help line follows the cursor.
    EXPECT_EQ(m.text(17, 24, 32), strcenter("Adds up numbers", 32));
  }
}

TEST(Picker, RedrawOnlyModeReturnsAtOnce) {
  MenuScreen m(worked_example());
  m.pub().XCURRITEM = whole_number(4);
  int picked = -1;
  EXPECT_TRUE(m.finishes([&] {
    LOADARRAY(m.s());
    picked = SELMENU(m.s(), kRedrawOnlyMode);
  }));
  EXPECT_EQ(picked, 4);
  EXPECT_EQ(m.platform().waits(), 0);
  EXPECT_EQ(m.text(4 + 5 + 3, 25, 5), " Mail");  // one row higher than in run mode
  EXPECT_EQ(m.attr(12, 25), kEnh);

  MenuSetDescription empty;
  empty.titles = {test::menu_title(1, "Empty")};
  MenuScreen e(empty);
  EXPECT_TRUE(e.finishes([&] {
    LOADARRAY(e.s());
    picked = SELMENU(e.s(), kRedrawOnlyMode);
  }));
  EXPECT_EQ(picked, 0);
  EXPECT_EQ(e.platform().waits(), 0);
  EXPECT_EQ(e.text(7 + 5, 21, 38), " Empty menu - Press /A to add an item ");
}

// --- Menus beyond the rules ---

TEST(MenuWindow, AMenuOfMoreThan99ItemsShowsTheFirst99) {
  // Item numbers in steps of a half, so that 120 fit the field's width.
  MenuSetDescription spec = numbered_menu(120, "");
  for (size_t i = 0; i < spec.items.size(); ++i) spec.items[i].ITEMNUMBER = 0.5 * double(i + 1);
  MenuScreen m(spec);
  EXPECT_EQ(LOADARRAY(m.s()), 99);
  EXPECT_EQ(m.pub().XCURRCOUNT, whole_number(99));
  EXPECT_EQ(m.pub().MENUARRAY.size(), 99u);
  EXPECT_EQ(m.pub().HELPARRAY.size(), 99u);
  EXPECT_EQ(m.pub().MENUARRAY[98], Value(" Item 99"));
  EXPECT_EQ(pick(m, {{0, key::kEnd}, {10, key::kEnter}}).picked, 99);
  const MenuWindow w = menu_window_geometry(m.pub(), kRunMode);
  EXPECT_EQ(m.text(18, w.left + 5, 8), " Item 99");
  // Loading a smaller menu afterwards leaves no slot of the big one behind.
  m.pub().XCURRMENU = whole_number(2);
  EXPECT_EQ(LOADARRAY(m.s()), 0);
  for (const Value& v : m.pub().MENUARRAY) EXPECT_TRUE(v.is_undefined());
}

// Texts up to the width the window caters for (a window 80 columns wide:
// prompts of 69 characters with their leading blank, help texts and titles
// of 70) are drawn whole by the usual formulas; the shadow is cut where it
// meets the screen's edge.
TEST(MenuWindow, TextsUpToTheWidestWindowAreDrawnWhole) {
  struct Case {
    std::string name, help;
    int left, right;
  };
  const Case cases[] = {{"Short", std::string(69, 'h') + "!", 0, 79},
                        {std::string(65, 'n') + "!", "", 1, 78},
                        {std::string(67, 'n') + "!", "", 0, 79}};
  for (const Case& c : cases) {
    MenuScreen m(
        [&](const std::string& dir) {
          test::build_wide_set(dir, {{c.name, c.help}}, "T");
        },
        true);
    EXPECT_FALSE(m.redisplay());
    const MenuWindow w = menu_window_geometry(m.pub(), kRunMode);
    EXPECT_EQ(w.left, c.left) << c.name.size();
    EXPECT_EQ(w.right, c.right) << c.name.size();
    EXPECT_EQ(m.shown(w.top + 5, w.left + 5, static_cast<int>(c.name.size()) + 2),
              " " + c.name + " ");
    if (!c.help.empty()) {
      EXPECT_EQ(m.shown(w.bottom - 2, w.left + 4, w.help_width()), " " + c.help + " ");
    }
    EXPECT_EQ(m.shown(w.top + 1, w.right - 3, 1), "╗");
    // The shadow: two columns right of the window as far as the screen goes,
    // never over the window itself.
    for (int col = w.right - 3; col <= std::min(w.right + 2, 79); ++col)
      EXPECT_EQ(m.shown_attr(w.top + 3, col), col > w.right ? 8 : m.pub().MFRAMECLR) << col;
    EXPECT_EQ(m.shown_attr(w.bottom + 1, 79), 8);
  }
}

TEST(MenuWindow, TextsTooLongForTheScreenAreClampedToIt) {
  const std::string long_name(200, 'N'), long_help(200, 'H'), long_title(200, 'T');
  struct Case {
    std::string name, help, title;
  };
  const Case cases[] = {{long_name, "", "Short"},
                        {"Short", long_help, "Short"},
                        {"Short", "", long_title},
                        {long_name, long_help, long_title}};
  for (const Case& c : cases) {
    MenuScreen m(
        [&](const std::string& dir) {
          test::build_wide_set(dir, {{c.name, c.help}, {c.name, c.help}}, c.title);
        },
        true);
    EXPECT_FALSE(m.redisplay());
    const MenuWindow w = menu_window_geometry(m.pub(), kRunMode);
    EXPECT_EQ(w.maxwidth, kMaxTextWidth);
    EXPECT_EQ(w.left, 0);
    EXPECT_EQ(w.right, 79);
    EXPECT_EQ(m.shown(w.top + 1, w.left + 3, 1), "╔");
    EXPECT_EQ(m.shown(w.top + 1, w.right - 3, 1), "╗");
    // The shadow is cut at the screen's edge, below the window only.
    EXPECT_EQ(m.shown_attr(w.top + 1, 79), m.pub().MFRAMECLR);
    EXPECT_EQ(m.shown_attr(w.bottom + 1, 79), 8);
    // The list and the help line keep inside the frame.
    const int list_width = w.right - 5 - (w.left + 5) + 1;
    EXPECT_EQ(m.shown(w.top + 5, w.left + 4, 1), " ");
    EXPECT_EQ(m.shown(w.top + 5, w.right - 4, 1), " ");
    EXPECT_EQ(m.shown(w.top + 5, w.left + 5, list_width),
              (" " + c.name).substr(0, static_cast<size_t>(list_width)) +
                  std::string(static_cast<size_t>(std::max(0, list_width - 1 - int(c.name.size()))),
                              ' '));
    EXPECT_EQ(m.shown(w.top + 2, w.right - 3, 1), "║");
    if (!c.help.empty()) {
      EXPECT_EQ(m.shown(w.bottom - 2, w.left + 4, w.help_width()),
                std::string(static_cast<size_t>(w.help_width()), 'H'));
      EXPECT_EQ(m.shown(w.bottom - 2, w.right - 3, 1), "║");
    }
  }
}

}  // namespace
}  // namespace qv
