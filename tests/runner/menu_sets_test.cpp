// The whole runner on menu sets it did not write itself or that break the
// rules: a set written by another table writer, titles missing, item numbers
// that skip, empty and oversized menus, texts too long for the screen,
// colours out of range, a settings file of the wrong kinds. Each is drawn by
// the rules, without a crash, and (when no command is handed off) without a
// write to any file of the set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "engine/tables.h"
#include "platform/keys.h"
#include "routines/strings.h"
#include "runner/handoff.h"
#include "screen/menu_window.h"
#include "store/menu_store.h"
#include "support/runner_rig.h"
#include "support/set_files.h"
#include "support/wide_set.h"

namespace qv {
namespace {

// Whether any row of the screen shown last holds `text`.
bool shows(test::RunnerRig& r, const std::string& text) {
  for (int row = 0; row < 25; ++row)
    if (r.row(row).find(text) != std::string::npos) return true;
  return false;
}

// The menu window of the menu loaded last, as the runner drew it.
MenuWindow window_of(test::RunnerRig& r) { return menu_window_geometry(r.pub(), kRunMode); }

// Runs the runner until the script runs out (the menu waiting for a key);
// the set's files are the same bytes and times afterwards.
void run_without_writes(test::RunnerRig& r, const std::vector<std::string>& words = {"sales"}) {
  const test::DirSnapshot before = test::snapshot(r.set_path());
  r.platform().set_idle_limit(100);
  EXPECT_THROW(r.run(words), ScriptExhausted);
  r.rt().tables.close_all();
  EXPECT_EQ(test::changed_files(before, test::snapshot(r.set_path())), std::vector<std::string>{});
  EXPECT_FALSE(r.start_file("choice1.bat").has_value());
  EXPECT_FALSE(shows(r, "Program bug"));
}

// --- A set written by another writer ---

class ForeignSet : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("/usr/bin/python3 -c 'import dbf' 2>/dev/null") != 0)
      GTEST_SKIP() << "python3-dbf is not installed (scripts/deps installs it)";
    std::filesystem::create_directories(r.set_path());
    const std::string cmd =
        std::string("/usr/bin/python3 ") + QV_FOREIGN_SET_SCRIPT + " '" + r.set_path() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    ASSERT_TRUE(r.set_file("vrx.dbt").has_value());
    ASSERT_FALSE(r.set_file("vrx.ntx").has_value());
  }
  test::RunnerRig r;
};

TEST_F(ForeignSet, OpensAndShowsItsMenus) {
  r.platform().set_idle_limit(100);
  EXPECT_THROW(r.run({"sales"}), ScriptExhausted);
  const MenuWindow w = window_of(r);
  EXPECT_EQ(r.text(w.top + 2, w.left + 4, w.maxwidth + 4),
            strcenter("Foreign menu", w.maxwidth + 4));
  EXPECT_EQ(r.text(w.top + 5, w.left + 5, 15), " Word processor");
  EXPECT_EQ(r.text(w.top + 6, w.left + 5, 10), " Utilities");
  EXPECT_EQ(r.text(w.top + 7, w.left + 5, 6), " About");
  EXPECT_EQ(r.text(w.bottom - 2, w.left + 4, w.help_width()),
            strcenter("Writes letters", w.help_width()));
  EXPECT_EQ(r.attr(w.top + 1, w.left + 3), 31);  // its own colours
  EXPECT_EQ(r.attr(w.top + 5, w.left + 5), 113);
  EXPECT_TRUE(r.set_file("vrx.ntx").has_value());
  EXPECT_TRUE(r.set_file("vrxtitle.ntx").has_value());
}

TEST_F(ForeignSet, ItsSubmenuAndItsMemoTexts) {
  r.platform().set_idle_limit(100);
  r.platform().key(key::kDown);
  r.platform().key(key::kEnter);
  EXPECT_THROW(r.run({"sales"}), ScriptExhausted);
  const MenuWindow w = window_of(r);
  EXPECT_EQ(r.text(w.top + 5, w.left + 5, 11), " Disk check");
  EXPECT_EQ(r.pub().XCURRMENU, whole_number(2));
}

TEST_F(ForeignSet, ItsTextItemIsShownFromTheMemoFile) {
  r.platform().set_idle_limit(100);
  r.platform().key(key::kDown);
  r.platform().key(key::kDown);
  r.platform().key(key::kEnter);
  EXPECT_THROW(r.run({"sales"}), ScriptExhausted);
  EXPECT_TRUE(shows(r, "Written by another writer."));
  EXPECT_TRUE(shows(r, "<Press Esc when finished>"));
}

TEST_F(ForeignSet, ItsCommandMemoIsHandedOffExactly) {
  r.platform().key(key::kEnter);
  EXPECT_EQ(r.run({"sales"}), 0);
  EXPECT_EQ(r.start_file("choice1.bat"), std::string("wp\r\n\x1a"));
}

// --- Sets that break the rules ---

MenuSetDescription with_title(std::vector<ItemRecord> items, std::vector<TitleRecord> titles) {
  MenuSetDescription spec;
  spec.items = std::move(items);
  spec.titles = std::move(titles);
  return spec;
}

TEST(BadSets, AMenuWithoutTitleRecordIsDrawnInBlackWithItsShadow) {
  test::RunnerRig r;
  r.build(with_title(
      {test::submenu_item(1, 1, "Untitled below", 2), test::command_item(2, 1, "Hidden", "x")},
      {test::menu_title(1, "Main")}));
  r.platform().key(key::kEnter);
  run_without_writes(r);
  EXPECT_EQ(r.pub().XCURRMENU, whole_number(2));
  const MenuWindow w = window_of(r);
  EXPECT_EQ(r.text(w.top + 2, w.left + 4, w.maxwidth + 4),
            std::string(size_t(w.maxwidth + 4), ' '));
  EXPECT_EQ(r.text(w.top + 5, w.left + 5, 7), " Hidden");
  for (int c = w.left; c <= w.right; ++c) EXPECT_EQ(r.attr(w.top + 5, c), 0) << c;
  EXPECT_EQ(r.attr(w.bottom + 1, w.left + 2), 8);
  EXPECT_EQ(r.attr(0, 0), 27);  // the screen colours are the settings'
  EXPECT_EQ(r.attr(1, 3), 30);
}

TEST(BadSets, ItemNumbersThatSkipAreShownInOrder) {
  test::RunnerRig r;
  r.build(
      with_title({test::command_item(1, 1, "Alpha", "a"), test::command_item(1, 3, "Bravo", "b"),
                  test::command_item(1, 4, "Charlie", "c")},
                 {test::menu_title(1, "Main")}));
  r.platform().key(key::kDown);
  run_without_writes(r);
  const MenuWindow w = window_of(r);
  EXPECT_EQ(r.text(w.top + 5, w.left + 5, 6), " Alpha");
  EXPECT_EQ(r.text(w.top + 6, w.left + 5, 6), " Bravo");
  EXPECT_EQ(r.text(w.top + 7, w.left + 5, 8), " Charlie");
  EXPECT_EQ(r.attr(w.top + 6, w.left + 5), 224);
}

// An item acts only when the record found by its number is the one shown on
// its row: with the numbers 1, 3, 4 the second row finds no item 2 and the
// third finds item 3, which is shown on the row above, so both do nothing
// (the lookup by number alone would run Bravo from Charlie's row, without
// Charlie's password).
TEST(BadSets, PickingAnItemWhoseNumberIsNotItsPlaceDoesNothing) {
  struct Case {
    int downs;
    std::string choice1;
  };
  for (const Case& c :
       {Case{0, "a"}, Case{1, leave_batch("SALES")}, Case{2, leave_batch("SALES")}}) {
    ItemRecord charlie = test::command_item(1, 4, "Charlie", "c");
    charlie.PASSWORD = "Secret    ";
    test::RunnerRig r;
    r.build(with_title(
        {test::command_item(1, 1, "Alpha", "a"), test::command_item(1, 3, "Bravo", "b"), charlie},
        {test::menu_title(1, "Main")}));
    for (int i = 0; i < c.downs; ++i) r.platform().key(key::kDown);
    r.platform().key(key::kEnter);
    r.snapshot_at(10);
    r.platform().key_at(10, key::kEsc);
    EXPECT_EQ(r.run({"sales"}), 0);
    EXPECT_EQ(r.start_file("choice1.bat"), c.choice1 + "\x1a") << c.downs;
    if (c.downs > 0) {
      EXPECT_FALSE(test::shows(r.shot(10), "Enter password"));
      EXPECT_EQ(test::row_in_attr(r.shot(10), 224), c.downs == 1 ? "Bravo" : "Charlie");
    }
  }
}

TEST(BadSets, AnEmptyTopMenuWaitsAndRedraws) {
  test::RunnerRig r;
  r.build(with_title({}, {test::menu_title(1, "Main")}));
  r.platform().key('x');
  run_without_writes(r);
  const MenuWindow w = window_of(r);
  EXPECT_EQ(w.lines, 9);
  EXPECT_EQ(r.text(w.top + 5, w.left + 5, 24), " Empty menu - Press Esc ");
  EXPECT_EQ(r.attr(w.top + 5, w.left + 5), 224);
}

// Frames that show the first step of the opening animation of window `w`
// (a 9-row window): one row of ─ on its middle row, nothing else there but
// blanks and the screen frame's sides.
int window_openings(test::RunnerRig& r, const MenuWindow& w) {
  const int mid = (w.top + 1 + w.bottom - 1) / 2;
  int n = 0;
  for (const ScreenBuffer& f : r.platform().frames()) {
    const std::string row = f.row_text(mid);
    if (row.find('\xC4') != std::string::npos &&
        row.find_first_not_of(" \xC4\xBA") == std::string::npos)
      ++n;
  }
  return n;
}

TEST(BadSets, AnEmptySubmenuGoesBackOnEscAndRedrawsOnAnyOtherKey) {
  test::RunnerRig r;
  r.build(with_title(
      {test::submenu_item(1, 1, "Nothing inside", 2), test::command_item(1, 2, "Other", "o")},
      {test::menu_title(1, "Main"), test::menu_title(2, "Empty")}));
  r.platform().record_frames(true);
  r.platform().key(key::kEnter);
  r.platform().key_at(10, 'x');
  r.platform().key_at(20, 'y');
  run_without_writes(r);
  EXPECT_EQ(r.pub().XCURRMENU, whole_number(2));
  const MenuWindow w = window_of(r);
  EXPECT_EQ(r.text(w.top + 5, w.left + 5, 24), " Empty menu - Press Esc ");
  EXPECT_EQ(window_openings(r, w), 3);  // drawn, and drawn again after each key

  test::RunnerRig back;
  back.build(with_title(
      {test::submenu_item(1, 1, "Nothing inside", 2), test::command_item(1, 2, "Other", "o")},
      {test::menu_title(1, "Main"), test::menu_title(2, "Empty")}));
  back.platform().key(key::kEnter);
  back.platform().key_at(10, key::kEsc);
  run_without_writes(back);
  EXPECT_EQ(back.pub().XCURRMENU, whole_number(1));
  const MenuWindow m = window_of(back);
  EXPECT_EQ(back.text(m.top + 5, m.left + 5, 15), " Nothing inside");
  EXPECT_EQ(back.attr(m.top + 5, m.left + 5), 224);  // back on the item it came from
}

TEST(BadSets, AMenuOf120ItemsShowsTheFirst99) {
  MenuSetDescription spec = with_title({}, {test::menu_title(1, "Long")});
  for (int i = 1; i <= 120; ++i)
    spec.items.push_back(test::command_item(1, 0.5 * i, "Item " + std::to_string(i), "x"));
  test::RunnerRig r;
  r.build(spec);
  r.platform().key(key::kEnd);
  r.platform().key_at(10, key::kDown);  // below the last shown: wraps to the first
  r.platform().key_at(20, key::kUp);    // and back to item 99
  run_without_writes(r);
  EXPECT_EQ(r.pub().XCURRCOUNT, whole_number(99));
  EXPECT_EQ(r.pub().XCURRITEM, whole_number(99));
  const MenuWindow w = window_of(r);
  EXPECT_EQ(r.text(w.list_bottom(), w.left + 5, 8), " Item 99");
  EXPECT_EQ(r.attr(w.list_bottom(), w.left + 5), 224);
  EXPECT_EQ(r.text(w.list_bottom() - 11, w.left + 5, 8), " Item 88");
}

TEST(BadSets, TextsOf200CharactersAreClampedToTheScreen) {
  test::RunnerRig r;
  std::filesystem::create_directories(r.set_path());
  test::build_wide_set(r.set_path(),
                       {{std::string(200, 'A'), std::string(200, 'a')},
                        {std::string(200, 'B'), std::string(200, 'b')},
                        {std::string(200, 'C'), std::string(200, 'c')}},
                       std::string(200, 'T'));
  r.platform().key(key::kDown);
  run_without_writes(r);
  const MenuWindow w = window_of(r);
  EXPECT_EQ(w.maxwidth, kMaxTextWidth);
  EXPECT_EQ(w.left, 0);
  EXPECT_EQ(w.right, 79);
  EXPECT_EQ(r.text(w.top + 1, w.left + 3, 1), "╔");
  EXPECT_EQ(r.text(w.top + 1, w.right - 3, 1), "╗");
  EXPECT_EQ(r.text(w.top + 6, w.left + 5, w.maxwidth + 2),
            " " + std::string(size_t(w.maxwidth + 1), 'B'));
  EXPECT_EQ(r.text(w.top + 6, w.right - 4, 2), " ║");
  EXPECT_EQ(r.text(w.bottom - 2, w.left + 4, w.help_width()),
            std::string(size_t(w.help_width()), 'b'));
  EXPECT_EQ(r.text(23, 1, 1), "╚");  // the frame line is intact below the shadow
  EXPECT_EQ(r.attr(w.bottom + 1, 79), 8);
}

TEST(BadSets, ColourFieldsOf999AndMinusOne) {
  TitleRecord t = test::menu_title(1, "Odd colours");
  t.FMFRAMECLR = 999;
  t.FMTITLECLR = -1;
  t.FMSTDCLR = 999;
  t.FMENHCLR = -1;
  t.FMMFRAMECL = 999;
  t.FMMSTDCLR = -1;
  t.FMMENHCLR = 999;
  test::RunnerRig r;
  r.build(with_title({test::command_item(1, 1, "One", "x"), test::command_item(1, 2, "Two", "x")},
                     {t}));
  run_without_writes(r);
  const MenuWindow w = window_of(r);
  EXPECT_EQ(r.attr(w.top + 1, w.left + 3), 999 & 0xFF);
  EXPECT_EQ(r.attr(w.top + 2, w.left + 4), 255);
  EXPECT_EQ(r.attr(w.top + 6, w.left + 5), 999 & 0xFF);
  EXPECT_EQ(r.attr(w.top + 5, w.left + 5), 255);
  EXPECT_EQ(r.pub().MMSTDCLR, 255);
}

MenuSetDescription plain_set() {
  return with_title(
      {test::command_item(1, 1, "Calendar", "cal", "Shows the calendar"),
       test::submenu_item(1, 2, "Tools", 2, "More"), test::command_item(2, 1, "Who", "who")},
      {test::menu_title(1, "Main"), test::menu_title(2, "Tools")});
}

TEST(BadSets, SettingsOfTheWrongKindsLeaveTheDefaults) {
  test::RunnerRig r;
  r.build(plain_set());
  test::write_settings(
      r.set_path(),
      {test::text_setting("XALLOWESC", "no"), test::flag_setting("XBATCHDIR", true),
       test::number_setting("XBATCHDRIV", 3), test::text_setting("XCURRITEM", "2"),
       test::date_setting("XCURRMENU", 2448323), test::number_setting("XCURRTITLE", 1),
       test::number_setting("XDISPDATE", 0), test::text_setting("XDISPTIME", "F"),
       test::flag_setting("XGFRAMECLR", true), test::text_setting("XINACTMINS", "1"),
       test::number_setting("XITEMHIST", 1), test::text_setting("XLAN_ENV", "T"),
       test::text_setting("XMFRAMECLR", "red"), test::number_setting("XMENUHIST", 2),
       test::number_setting("XSCRIMAGE", 0), test::number_setting("XSHADOWING", 1),
       test::flag_setting("XUSERHELP", true), test::text_setting("XWRAPPING", "0")});
  r.platform().set_start_ticks(852072);
  r.platform().key(key::kUp);  // wraps, as the default allows without a mouse
  run_without_writes(r);
  const Publics& p = r.pub();
  EXPECT_TRUE(p.XALLOWESC);
  EXPECT_TRUE(p.XDISPDATE);
  EXPECT_TRUE(p.XDISPTIME);
  EXPECT_TRUE(p.SHADOWING);
  EXPECT_FALSE(p.XLAN_ENV);
  EXPECT_EQ(p.XCURRMENU, whole_number(1));
  EXPECT_EQ(p.XCURRITEM, whole_number(2));
  EXPECT_EQ(p.XUSERHELP, "");
  EXPECT_EQ(r.text(1, 3, 15), " March 7, 1991 ");
  EXPECT_EQ(r.text(1, 68, 2), " 1");
  EXPECT_EQ(r.attr(0, 0), 27);
  const MenuWindow w = window_of(r);
  EXPECT_EQ(r.attr(w.top + 1, w.left + 3), 63);
  EXPECT_EQ(r.attr(w.top + 6, w.left + 5), 224);
  EXPECT_EQ(r.attr(w.bottom + 1, w.left + 2), 8);
}

TEST(BadSets, SettingsOutOfRangeStillDrawAMenu) {
  struct Case {
    std::vector<memvar::Record> settings;
    const char* shown;  // a text the screen shows
  };
  const std::string long_help(300, 'h');
  const Case cases[] = {
      {{test::number_setting("XCURRMENU", 999)}, " Empty menu - Press Esc "},
      {{test::number_setting("XCURRMENU", -5)}, " Empty menu - Press Esc "},
      {{test::number_setting("XCURRMENU", 1e300)}, " Empty menu - Press Esc "},
      {{test::number_setting("XCURRITEM", 500)}, " Calendar"},
      {{test::number_setting("XCURRITEM", -3)}, " Calendar"},
      {{test::number_setting("XCURRITEM", 1.7)}, " Calendar"},
      {{test::number_setting("XWRAPPING", 7)}, " Calendar"},
      {{test::number_setting("XINACTMINS", -3)}, " Calendar"},
      {{test::number_setting("XINACTMINS", 1e12)}, " Calendar"},
      {{test::text_setting("XMENUHIST", "garbage"), test::text_setting("XITEMHIST", "x")},
       " Calendar"},
      {{test::text_setting("XUSERHELP", long_help)}, " Calendar"},
      {{test::text_setting("XSCRIMAGE", "short")}, " Calendar"},
      {{test::number_setting("XGFRAMECLR", 1e9), test::number_setting("XGDATECLR", -7)},
       " Calendar"},
  };
  for (const Case& c : cases) {
    test::RunnerRig r;
    r.build(plain_set());
    test::write_settings(r.set_path(), c.settings);
    run_without_writes(r);
    EXPECT_TRUE(shows(r, c.shown)) << c.settings[0].name << " " << c.settings[0].number;
  }
}

TEST(BadSets, ADamagedSettingsFileLeavesTheDefaults) {
  const std::string good = memvar::encode(
      {test::text_setting("XUSERHELP", "kept"), test::flag_setting("XDISPDATE", false)});
  std::string garbage;
  for (int i = 0; i < 700; ++i) garbage.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
  const std::string files[] = {
      "",                               // empty
      garbage,                          // no records at all
      good.substr(0, 40),               // the first value cut short
      good.substr(0, good.size() - 3),  // the last value cut short
      std::string(32, '\xFF'),          // one header of nonsense
  };
  for (const std::string& bytes : files) {
    test::RunnerRig r;
    r.build(plain_set());
    r.f.tmp.write(r.start + "/" + r.set + "/settings.dat", bytes);
    run_without_writes(r);
    EXPECT_TRUE(shows(r, " Calendar")) << bytes.size();
    EXPECT_EQ(r.pub().XINACTMINS, whole_number(5)) << bytes.size();
  }
}

}  // namespace
}  // namespace qv
