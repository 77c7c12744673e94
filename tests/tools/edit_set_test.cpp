// The editor's set in memory: numbering after every change, the menus a
// deletion takes with it, new menu numbers, and the repair of a damaged set.
#include "tools/vrxedit/edit_set.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qv::edit {
namespace {

// Reads the items by place and checks on the way that each one's number equals its place, so every
// comparison of names in these tests also proves the numbering 1 to n of that menu.
std::vector<std::string> names(const EditSet& s, int menu) {
  std::vector<std::string> out;
  for (int i = 1; i <= s.item_count(menu); ++i) {
    EXPECT_EQ(s.item(menu, i)->ITEMNUMBER, i) << "menu " << menu << " place " << i;
    out.push_back(s.item(menu, i)->NAME);
  }
  return out;
}

EditSet three() {
  MenuSetDescription d;
  d.titles = {menu_title(1, "Main")};
  d.items = {command_item(1, 1, "A", "a"), command_item(1, 2, "B", "b"),
             command_item(1, 3, "C", "c")};
  return EditSet(d);
}

TEST(EditSet, InsertMoveAndRemoveKeepTheNumbersOneToN) {
  EditSet s = three();
  // The new item is built with menu 0 and number 0, because insert_item gives it both from its own
  // arguments. B and C move up to 3 and 4.
  ASSERT_TRUE(s.insert_item(1, 2, command_item(0, 0, "New", "n")));
  EXPECT_EQ(names(s, 1), (std::vector<std::string>{"A", "New", "B", "C"}));
  // The last argument is the place the item has afterwards: A goes from 1 to 4 and the three items
  // behind it each move down by one.
  s.move_item(1, 1, 4);
  EXPECT_EQ(names(s, 1), (std::vector<std::string>{"New", "B", "C", "A"}));
  // The other direction: C goes from 3 to 1, and New and B each move up by one.
  s.move_item(1, 3, 1);
  EXPECT_EQ(names(s, 1), (std::vector<std::string>{"C", "New", "B", "A"}));
  s.remove_item(1, 2, true);
  EXPECT_EQ(names(s, 1), (std::vector<std::string>{"C", "B", "A"}));
  ASSERT_TRUE(s.insert_item(1, 99, command_item(0, 0, "Last", "l")));  // past the end: appended
  EXPECT_EQ(names(s, 1), (std::vector<std::string>{"C", "B", "A", "Last"}));
}

TEST(EditSet, AMenuHoldsAtMostNinetyNineItems) {
  EditSet s = EditSet::fresh("Main", default_menu_colours());
  // The place i + 1 is one past the last item, so each round appends until the menu is full.
  for (int i = 0; i < kMaxItems; ++i)
    ASSERT_TRUE(s.insert_item(1, i + 1, command_item(0, 0, "x", "x")));
  // A full menu refuses an insert at any place, here the first, by returning false, and its count
  // stays as it was.
  EXPECT_FALSE(s.insert_item(1, 1, command_item(0, 0, "y", "y")));
  EXPECT_EQ(s.item_count(1), kMaxItems);
}

TEST(EditSet, DeletingASubmenuItemTakesOnlyWhatNothingElseReaches) {
  // 1 -> 2 -> 3, 3 -> 2 (a loop back), 1 -> 4 -> 5, and 4 also opens 3.
  MenuSetDescription d;
  for (int m = 1; m <= 5; ++m)
    d.titles.push_back(menu_title(m, std::string("M").append(std::to_string(m))));
  // The graph has a loop and a shared menu on purpose. Counting the items that open a menu would
  // not do: what matters is whether the menu can still be reached from menu 1 once the item is
  // gone.
  d.items = {submenu_item(1, 1, "to 2", 2), submenu_item(1, 2, "to 4", 4),
             submenu_item(2, 1, "to 3", 3), submenu_item(3, 1, "back to 2", 2),
             submenu_item(4, 1, "to 5", 5), submenu_item(4, 2, "to 3", 3)};
  const EditSet s(d);
  // Without "to 2", menu 2 is still reached by 1 -> 4 -> 3 -> 2.
  EXPECT_EQ(s.menus_only_opened_by(1, 1), std::set<int>{});
  // Without "to 4", menu 4 is lost and menu 5 with it, but menu 3, which 4 also opens, is still
  // reached by 1 -> 2 -> 3.
  EXPECT_EQ(s.menus_only_opened_by(1, 2), (std::set<int>{4, 5}));
  EXPECT_EQ(s.menus_only_opened_by(4, 1), std::set<int>{5});
  EXPECT_EQ(s.menus_only_opened_by(1, 3), std::set<int>{});  // no such item
  EditSet t = s;
  // With true as the last argument, the removal also takes the items and titles of the menus that
  // only this item opened, here 4 and 5. The copy keeps the const set above unchanged.
  t.remove_item(1, 2, true);
  EXPECT_EQ(t.menu_numbers(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(t.item_count(4), 0);
  EXPECT_FALSE(t.title(5));
}

TEST(EditSet, NewMenuNumbersSkipEveryNumberInUse) {
  MenuSetDescription d;
  d.titles = {menu_title(1, "Main"), menu_title(7, "Left over")};  // 7: a title no item opens
  d.items = {submenu_item(1, 1, "Tools", 3)};
  EditSet s(d);
  // A number is in use if a title has it or an item links to it: here 1, 7 and 3. The new number
  // is one above the highest, 7 + 1 = 8, and the gap at 2 is not filled.
  EXPECT_EQ(s.next_menu_number(), 8);
  // The item comes first, with link 0, because add_submenu works on an existing place: it takes
  // the new menu's title from the item's name and writes the new number into the item's link.
  ASSERT_TRUE(s.insert_item(1, 2, submenu_item(0, 0, "More", 0)));
  MenuColours c = default_menu_colours();
  c.frame = 31;
  EXPECT_EQ(s.add_submenu(1, 2, c), 8);
  ASSERT_TRUE(s.title(8));
  EXPECT_EQ(s.title(8)->TITLE, "More");
  EXPECT_EQ(colours_of(*s.title(8)), c);
  EXPECT_EQ(s.item(1, 2)->SUBMENUNUM, 8);
}

TEST(EditSet, RepairRenumbersAddsTitlesAndDropsLinksToMissingMenus) {
  // Several faults at once: two titles for menu 1, gaps in its numbers, a link to menu 40, which
  // has neither title nor items, and menu 6 with an item but no title.
  MenuSetDescription d;
  d.titles = {menu_title(1, "Main"), menu_title(1, "Second title")};
  d.items = {command_item(1, 2, "B", "b"), command_item(1, 5, "C", "c"),
             submenu_item(1, 7, "Nowhere", 40), command_item(6, 3, "Untitled", "u"),
             submenu_item(1, 8, "To 6", 6)};
  EditSet s(d);
  const EditSet::Repair done = s.repair();
  EXPECT_FALSE(done.done.empty());
  EXPECT_EQ(done.refused, "");
  // Items 2 and 5 become 1 and 2, item 7 goes with its dead link, and item 8 becomes 3. Its link
  // to menu 6 stays, because that menu has an item and so exists.
  EXPECT_EQ(names(s, 1), (std::vector<std::string>{"B", "C", "To 6"}));
  EXPECT_EQ(names(s, 6), std::vector<std::string>{"Untitled"});
  ASSERT_TRUE(s.title(6));
  // Of two titles for the same menu the first is kept. The two titles left are those of menu 1 and
  // the one added for menu 6.
  EXPECT_EQ(s.title(1)->TITLE, "Main");
  EXPECT_EQ(s.tables().titles.size(), 2u);
  EXPECT_TRUE(s.repair().done.empty());  // nothing left to mend
}

// A dropped link must not strand the menus behind it: each menu the top
// menu no longer reaches is opened from the end of the top menu.
TEST(EditSet, RepairOpensFromTheTopMenuEveryMenuItNoLongerReaches) {
  MenuSetDescription d;
  d.titles = {menu_title(1, "Main"),      menu_title(2, "  Tools  "), menu_title(3, "Deep"),
              menu_title(4, "Left over"), menu_title(5, "Ring"),      menu_title(6, "Ring back")};
  // Menu 77 does not exist, so item 2 is dropped and menu 2 loses its way in. Menus 5 and 6 open
  // each other: each has an item that opens it, yet neither can be reached from the top.
  d.items = {command_item(1, 1, "A", "a"), submenu_item(1, 2, "Broken", 77),
             submenu_item(2, 1, "To 3", 3), submenu_item(5, 1, "To 6", 6),
             submenu_item(6, 1, "To 5", 5)};
  EditSet s(d);
  const EditSet::Repair done = s.repair();
  EXPECT_EQ(done.refused, "");
  // 3 is reached through 2, and 6 through 5: only 2, 4 and 5 need an item.
  EXPECT_EQ(names(s, 1), (std::vector<std::string>{"A", "Tools", "Left over", "Ring"}));
  for (auto [place, menu] : {std::pair{2, 2}, {3, 4}, {4, 5}}) {
    EXPECT_EQ(s.item(1, place)->ITEMTYPE, kSubmenuItem) << place;
    EXPECT_EQ(s.item(1, place)->SUBMENUNUM, menu) << place;
  }
  EXPECT_EQ(s.menu_numbers(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  // The message gives the place after renumbering, 2, which the dropped item has freed, and the
  // title without its outer blanks.
  EXPECT_NE(
      std::find(
          done.done.begin(), done.done.end(),
          "menu 1 item 2: added to open menu 2 (\"Tools\"), which the top menu did not reach"),
      done.done.end());
  EXPECT_TRUE(s.repair().done.empty());
}

TEST(EditSet, RepairChangesNothingWhenTheTopMenuHasNoRoomForTheLinks) {
  MenuSetDescription d;
  d.titles = {menu_title(1, "Main"), menu_title(2, "Tools")};
  // The top menu is full, so the one item needed to open menu 2 has no place, and the repair must
  // refuse as a whole.
  for (int i = 1; i <= kMaxItems; ++i) d.items.push_back(command_item(1, i, "x", "x"));
  d.items.push_back(command_item(2, 1, "Kept", "k"));
  d.items.push_back(command_item(2, 3, "Gap", "g"));  // a fault the repair would mend
  EditSet s(d);
  const EditSet before = s;
  const EditSet::Repair done = s.repair();
  EXPECT_NE(done.refused.find("menu 2 cannot be reached from the top menu"), std::string::npos)
      << done.refused;
  // A refused repair reports no changes, because it made none.
  EXPECT_TRUE(done.done.empty());
  EXPECT_EQ(s.tables().items.size(), before.tables().items.size());
  // The second argument of item() is a place, not a stored number: the second item of menu 2 still
  // carries its old number 3.
  EXPECT_EQ(s.item(2, 2)->ITEMNUMBER, 3);  // not even the numbering changed
}

}  // namespace
}  // namespace qv::edit
