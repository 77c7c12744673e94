// The editor's copy of a menu set: the title records, and the items of
// each menu, read from the set's item table when a menu is first asked for
// (a set of any size is laid out by the places of its items alone), and the
// changes the editor's commands make to them.
//
// Every change keeps what the runner relies on: the items of a menu carry
// the numbers 1..n in order, a menu holds at most 99 items, a submenu item
// opens a menu that has a title record, and menu numbers are never given
// twice. Menus are known by number; items by their menu and their place in
// it (from 1). The records keep no deleted entries: what was marked deleted
// in the tables is dropped when the set is read.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sets/records.h"
#include "sets/set_builder.h"
#include "sets/set_reader.h"

namespace qv::edit {

inline constexpr int kMaxItems = 99;

// The seven colours of a menu, in the order of the title table.
struct MenuColours {
  int frame = 0, title = 0, items = 0, highlight = 0;
  int box_frame = 0, box_text = 0, box_entry = 0;
  bool operator==(const MenuColours&) const = default;
};
MenuColours colours_of(const TitleRecord& t);
void set_colours(TitleRecord& t, const MenuColours& c);
// The colours a new set's top menu gets: the runner's default menu colours.
MenuColours default_menu_colours();

class EditSet {
 public:
  EditSet() = default;
  // The records of a set as read; records marked deleted are dropped.
  explicit EditSet(MenuSetDescription tables);

  // The set read a record at a time from `file`: the titles and the places
  // of every item are read now, a menu's items when it is first asked for.
  static EditSet over(std::shared_ptr<const SetFile> file);

  // A new set: menu 1 titled `title`, no items.
  static EditSet fresh(const std::string& title, const MenuColours& colours);

  // The records as the set writer takes them (every menu read).
  MenuSetDescription tables() const;
  const std::vector<TitleRecord>& titles() const { return titles_; }
  // The table the items are read from, or nullptr when every item is held.
  const SetFile* file() const { return file_.get(); }
  // Whether any item differs from what the file holds (always, without one).
  bool items_changed() const { return !file_ || items_changed_; }
  // The record numbers in the file of the items in menus no change touched,
  // and the items of the menus that changed, each in menu and place order.
  std::vector<uint32_t> kept_records() const;
  std::vector<ItemRecord> changed_items() const;
  // Calls `each(recno, menu, item number)` for every item read from the
  // file that no change touched, as read.
  void each_place(const std::function<void(uint32_t, int, double)>& each) const;
  // Reads the items no change touched from `file` from now on: a byte copy
  // of the table they were read from (the same live records). False, and
  // nothing changed, when its records are not those.
  bool rebind(std::shared_ptr<const SetFile> file);
  // Whether the set breaks an invariant that repair() mends, or an item of
  // the file names a memo past the memo file's end: judged from the places
  // of the items without reading them.
  bool needs_repair() const;

  int item_count(int menu) const;
  // The item at `place` (1..count) of `menu`; nullptr when there is none.
  const ItemRecord* item(int menu, int place) const;
  const TitleRecord* title(int menu) const;
  std::vector<int> menu_numbers() const;

  // Adds `item` at `place` (1..count+1) of `menu`, the items from there on
  // moving down one place. False (and nothing changed) when the menu is full.
  bool insert_item(int menu, int place, ItemRecord item);
  // Replaces the item at `place`; its menu and number stay.
  void replace_item(int menu, int place, ItemRecord item);
  // Removes the item at `place`; with `with_menus`, also the menus that
  // only it opens (see menus_only_opened_by).
  void remove_item(int menu, int place, bool with_menus);
  // Removes whole menus: their items and title records.
  void remove_menus(const std::set<int>& menus);
  // Moves the item at `from` to `to` (both 1..count), the items between
  // closing up.
  void move_item(int menu, int from, int to);

  // The menus that are reached through the item at `place` and through no
  // other way from the top menu (following submenu links): what deleting
  // the item leaves behind unreachable. Never the top menu.
  std::set<int> menus_only_opened_by(int menu, int place) const;

  // One more than the largest menu number in either table, or a submenu
  // link (so a number still held by a title record, or linked but not yet
  // created, is never given twice).
  int next_menu_number() const;
  // Makes the submenu item at `place` open a new, empty menu titled with
  // the item's text and coloured `colours`; returns its number.
  int add_submenu(int menu, int place, const MenuColours& colours);

  void set_title(int menu, const std::string& text);
  void set_menu_colours(int menu, const MenuColours& colours);

  // Mending a set that breaks the invariants: items renumbered 1..n in
  // order (and cut to 99 per menu), title records given to menus that have
  // items but none, duplicate title records dropped, items that link to
  // menus that do not exist dropped, and then every menu the top menu does
  // not reach given a submenu item at the end of the top menu, so no menu
  // is lost. When the top menu has no room for those items, nothing is
  // changed and `refused` says why.
  struct Repair {
    std::vector<std::string> done;  // what was changed, one line each
    std::string refused;
  };
  Repair repair();

 private:
  // An item of the file by its place, until its menu is read.
  struct ItemRef {
    uint32_t recno = 0;
    float item = 0;       // its ITEMNUMBER as read
    int32_t submenu = 0;  // its SUBMENUNUM
    bool opens = false;   // a submenu item
  };
  struct Menu {
    std::vector<ItemRef> refs;                       // in place order, until read
    std::optional<std::vector<ItemRecord>> records;  // in place order, once read
    bool changed = false;                            // records differ from the file
  };
  // The menu's items, read from the file when they are not held yet; a new,
  // empty menu when there is none.
  std::vector<ItemRecord>& records(int menu) const;
  // The menu's items for a change: read, and marked changed.
  std::vector<ItemRecord>& changing(int menu);
  // The submenu links of a menu, by place (from 1), without reading it.
  std::vector<std::pair<int, int>> links(const Menu& m) const;
  void forget_unchanged(int keep) const;
  TitleRecord* title_record(int menu);
  static void renumber(std::vector<ItemRecord>& items);
  std::set<int> reached_from_top() const;
  // Appends to the top menu a submenu item for each menu it does not
  // reach, one line each in `done`; the first menu left without one for
  // want of room (0 when none).
  int link_unreached(std::vector<std::string>& done);

  std::vector<TitleRecord> titles_;
  mutable std::map<int, Menu> menus_;  // every menu that has items
  std::shared_ptr<const SetFile> file_;
  bool doscommand_memo_ = true;
  bool items_changed_ = false;
  bool memo_lost_ = false;  // an item read from the file names a memo past its end
};

}  // namespace qv::edit
