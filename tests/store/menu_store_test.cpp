// The menu tables: opening a set (rebuilding indexes), loading menus,
// positioning on items, typed reads, remembered arguments, the history.
#include "store/menu_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/headless.h"
#include "runtime/failure.h"
#include "sets/set_builder.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

// Builds a small menu set in a temporary directory, opens it through a Runtime and checks what the
// store functions read back from the tables. The position lives in the Runtime's tables: seek_item
// or go_to moves it, and current_item and current_title then read from wherever it stands, so each
// read depends on the move before it. A set has to be built on disk before open_menu_set can
// succeed. The history test at the end needs no files and works on two plain strings.
ItemRecord item(double menu, double number, std::string name, double type = 1) {
  ItemRecord r;
  r.MENUNUMBER = menu;
  r.ITEMNUMBER = number;
  r.NAME = std::move(name);
  r.ITEMTYPE = type;
  r.HELPMSG = "help for " + r.NAME;
  return r;
}

// The second color is derived as color + 6, so a test can tell the two fields apart: 47 gives 53.
TitleRecord title(double menu, std::string text, double color) {
  TitleRecord t;
  t.MENUNUMBER = menu;
  t.TITLE = std::move(text);
  t.FMFRAMECLR = color;
  t.FMMENHCLR = color + 6;
  return t;
}

// The record order differs from the key order, so a test can tell an index walk from a plain scan:
// menu 7 item 2 is record 1, while the lowest key, menu 1 item 1, is record 2. Menus 3 and 12
// cover the gaps, as 3 has no items and 12 has an item but no title. Tests refer to these
// positions by number, so reordering the list breaks them.
MenuSetDescription sample_set() {
  MenuSetDescription s;
  s.items = {item(7, 2, "Seven two"), item(1, 1, "Editor"),   item(1, 2, "Tools", 2),
             item(7, 1, "Seven one"), item(1, 3, "Notes", 3), item(12, 1, "Twelve")};
  s.items[2].SUBMENUNUM = 7;
  s.items[0].DOSCOMMAND = "cd \\tools\r\nrun %1";
  s.items[0].ARGPROMPT = "Drive?";
  s.items[0].LASTARGS = "C:";
  s.items[4].DISPLAYTEX = "Some text";
  s.items[4].DTWIDTH = 20;
  s.items[4].DTLINES = 3;
  s.titles = {title(1, "Main menu", 31), title(7, "Tools", 47)};
  return s;
}

// The Runtime is built on the platform and the file system, so it is declared after both and
// destroyed before them.
class MenuStoreTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  HeadlessPlatform platform;
  std::unique_ptr<DosFs> fs;
  std::unique_ptr<Runtime> rt;

  // Can be called again within a test to get a new Runtime over the same directory, which then
  // sees just what reached the files.
  void open_runtime() {
    fs = std::make_unique<DosFs>(DosFs::DriveMap{}, dir.path());
    rt = std::make_unique<Runtime>(platform, *fs);
    // Hides deleted records; DeletedRecordsAreInvisible depends on this setting.
    rt->tables.set_deleted(true);
  }
  // Moves the item table's position as it reads, so a test has to seek again before using
  // current_item for a particular record.
  std::vector<std::string> menu_names(double menu) {
    std::vector<std::string> out;
    for (uint32_t r : menu_item_records(*rt, menu)) {
      rt->tables.go_to(r);
      const std::string n = current_item(*rt).NAME;
      // Character fields come back padded with blanks. For an all-blank name find_last_not_of
      // gives npos, and npos + 1 wraps to 0, which leaves an empty string.
      out.push_back(n.substr(0, n.find_last_not_of(' ') + 1));
    }
    return out;
  }
};

TEST_F(MenuStoreTest, OpensASetAndLoadsMenusInKeyOrder) {
  build_menu_set(dir.path(), sample_set());
  open_runtime();
  ASSERT_TRUE(open_menu_set(*rt));
  EXPECT_EQ(rt->tables.selected(), kItemArea);
  EXPECT_EQ(rt->tables.recno(), 2u);  // first in key order: menu 1 item 1
  EXPECT_EQ(menu_names(1), (std::vector<std::string>{"Editor", "Tools", "Notes"}));
  EXPECT_EQ(menu_names(7), (std::vector<std::string>{"Seven one", "Seven two"}));
  EXPECT_TRUE(menu_names(3).empty());  // a menu without items is empty
  EXPECT_EQ(menu_names(12), std::vector<std::string>{"Twelve"});
}

TEST_F(MenuStoreTest, MissingIndexesAreRebuiltWithTheMenuKeys) {
  MenuSetDescription s = sample_set();
  s.item_index = false;
  s.title_index = false;
  build_menu_set(dir.path(), s);
  EXPECT_FALSE(dir.exists("vrx.ntx"));
  open_runtime();
  ASSERT_TRUE(open_menu_set(*rt));
  EXPECT_TRUE(dir.exists("vrx.ntx"));
  EXPECT_TRUE(dir.exists("vrxtitle.ntx"));
  const std::string ntx = dir.read("vrx.ntx");
  // The key expression sits at offset 22 of the index header. Comparing one byte more, the
  // terminating zero, also catches a longer expression that merely starts with the right key.
  EXPECT_EQ(ntx.substr(22, std::string(kItemKey).size() + 1), std::string(kItemKey) + '\0');
  EXPECT_EQ(menu_names(7), (std::vector<std::string>{"Seven one", "Seven two"}));
}

TEST_F(MenuStoreTest, MissingTablesCloseTheSet) {
  open_runtime();
  EXPECT_FALSE(open_menu_set(*rt));
  build_menu_set(dir.path(), sample_set());
  ::unlink(dir.at("vrxtitle.dbf").c_str());
  // The item table is present this time and just the title table is missing, so the failure comes
  // after the first table has been opened.
  EXPECT_FALSE(open_menu_set(*rt));
  EXPECT_TRUE(rt->tables.used());  // the item table stays open
  EXPECT_EQ(rt->tables.selected(), kItemArea);
}

TEST_F(MenuStoreTest, PositionReadsItemAndTitle) {
  build_menu_set(dir.path(), sample_set());
  open_runtime();
  ASSERT_TRUE(open_menu_set(*rt));
  ASSERT_TRUE(seek_item(*rt, 7, 2));
  EXPECT_EQ(rt->tables.selected(), kItemArea);
  const ItemRecord r = current_item(*rt);
  // Memo text comes back at its exact length with its line break, while the character fields below
  // are padded to their width.
  EXPECT_EQ(r.DOSCOMMAND, "cd \\tools\r\nrun %1");
  EXPECT_EQ(r.NAME.size(), 60u);
  EXPECT_EQ(r.LASTARGS.substr(0, 3), "C: ");
  EXPECT_EQ(r.PASSWORD, std::string(10, ' '));
  const TitleRecord t = current_title(*rt);
  EXPECT_EQ(t.TITLE.substr(0, 6), "Tools ");
  EXPECT_EQ(t.FMFRAMECLR, 47);
  EXPECT_EQ(t.FMMENHCLR, 53);

  ASSERT_TRUE(seek_item(*rt, 1, 3));
  EXPECT_EQ(current_item(*rt).DISPLAYTEX, "Some text");
  EXPECT_EQ(current_item(*rt).DTLINES, 3);
}

TEST_F(MenuStoreTest, ItemOrTitleNotFoundReadsBlankAndZero) {
  build_menu_set(dir.path(), sample_set());
  open_runtime();
  ASSERT_TRUE(open_menu_set(*rt));
  // Menu 12 exists but has just item 1, so a match on the menu number alone must not count as
  // found.
  EXPECT_FALSE(seek_item(*rt, 12, 4));  // number differs from any position
  const ItemRecord r = current_item(*rt);
  EXPECT_EQ(r.ITEMTYPE, 0);
  // Even without a record, character fields keep their full width in blanks; memos are empty and
  // numbers are zero.
  EXPECT_EQ(r.PASSWORD, std::string(10, ' '));
  EXPECT_EQ(r.DOSCOMMAND, "");
  EXPECT_EQ(current_title(*rt).TITLE, std::string(60, ' '));  // menu 12 has no title
  EXPECT_EQ(current_title(*rt).FMFRAMECLR, 0);
}

TEST_F(MenuStoreTest, DeletedRecordsAreInvisible) {
  MenuSetDescription s = sample_set();
  // These lists hold zero-based positions in the description, not record numbers: 4 is the fifth
  // item, which becomes record 5.
  s.deleted_items = {4};   // Notes
  s.deleted_titles = {1};  // Tools title
  build_menu_set(dir.path(), s);
  open_runtime();
  ASSERT_TRUE(open_menu_set(*rt));
  EXPECT_EQ(menu_names(1), (std::vector<std::string>{"Editor", "Tools"}));
  EXPECT_FALSE(seek_item(*rt, 1, 3));
  // The item itself is still there; the zero color below comes from its title being deleted.
  seek_item(*rt, 7, 1);
  EXPECT_EQ(current_title(*rt).FMFRAMECLR, 0);
}

TEST_F(MenuStoreTest, RememberedArgumentsStayInTheItem) {
  build_menu_set(dir.path(), sample_set());
  open_runtime();
  ASSERT_TRUE(open_menu_set(*rt));
  ASSERT_TRUE(seek_item(*rt, 7, 2));
  remember_args(*rt, "D:");
  rt->tables.close_all();
  // A new Runtime has no memory of the earlier write, so the value checked below must come from
  // the files.
  open_runtime();
  ASSERT_TRUE(open_menu_set(*rt));
  ASSERT_TRUE(seek_item(*rt, 7, 2));
  // LASTARGS is 100 wide: two characters and 98 blanks.
  EXPECT_EQ(current_item(*rt).LASTARGS, "D:" + std::string(98, ' '));
  EXPECT_EQ(menu_names(7), (std::vector<std::string>{"Seven one", "Seven two"}));
}

TEST_F(MenuStoreTest, SharedSetWithoutLockRefusesTheWrite) {
  build_menu_set(dir.path(), sample_set());
  open_runtime();
  // Has to come before open_menu_set, because the tables are opened in the mode set at that time.
  rt->tables.set_exclusive(false);
  ASSERT_TRUE(open_menu_set(*rt));
  ASSERT_TRUE(seek_item(*rt, 7, 2));
  try {
    remember_args(*rt, "D:");
    // Reached when remember_args returns normally; without it a write that went through would pass
    // the test.
    ADD_FAILURE() << "written without a lock";
  } catch (const Failure& f) {
    EXPECT_EQ(f.kind(), FailureKind::kLockRequired);
  }
}

TEST(MenuHistory, PushAndPopThroughSeveralLevels) {
  std::string menus, items;
  push_history(menus, items, 1, 3);
  push_history(menus, items, 7, 2);
  // Each level takes six characters in the menu string and four in the item string, right-aligned.
  // Popping cuts one piece off the end of both, so the two strings must grow and shrink together.
  EXPECT_EQ(menus, "     1     7");
  EXPECT_EQ(items, "   3   2");
  auto level = pop_history(menus, items);
  ASSERT_TRUE(level);
  EXPECT_EQ(level->menu, 7);
  EXPECT_EQ(level->item, 2);
  level = pop_history(menus, items);
  ASSERT_TRUE(level);
  EXPECT_EQ(level->menu, 1);
  EXPECT_EQ(level->item, 3);
  EXPECT_TRUE(menus.empty());
  EXPECT_FALSE(pop_history(menus, items));  // empty: nothing to go back to
  std::string short_menus = "7", short_items = "";
  // A level needs a piece in both strings. The refused pop leaves short_menus alone, which is why
  // the 7 is still there once an item is supplied.
  EXPECT_FALSE(pop_history(short_menus, short_items));
  short_items = "2";
  level = pop_history(short_menus, short_items);  // pieces shorter than their width
  ASSERT_TRUE(level);
  EXPECT_EQ(level->menu, 7);
  EXPECT_EQ(level->item, 2);
}

}  // namespace
}  // namespace qv
