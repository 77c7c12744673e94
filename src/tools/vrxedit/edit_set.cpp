// The editor's copy of a menu set and the changes made to it.
#include "tools/vrxedit/edit_set.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "routines/strings.h"

namespace qv::edit {
namespace {

int menu_of(const ItemRecord& r) { return static_cast<int>(std::lround(r.MENUNUMBER)); }
int menu_of(const TitleRecord& r) { return static_cast<int>(std::lround(r.MENUNUMBER)); }
int link_of(const ItemRecord& r) { return static_cast<int>(std::lround(r.SUBMENUNUM)); }
bool is_submenu(const ItemRecord& r) { return r.ITEMTYPE == static_cast<double>(kSubmenuItem); }

template <typename T>
std::vector<T> without(const std::vector<T>& all, const std::vector<size_t>& dropped) {
  std::vector<T> kept;
  for (size_t i = 0; i < all.size(); ++i)
    if (std::find(dropped.begin(), dropped.end(), i) == dropped.end()) kept.push_back(all[i]);
  return kept;
}

}  // namespace

MenuColours colours_of(const TitleRecord& t) {
  auto c = [](double v) { return static_cast<int>(std::lround(v)); };
  return {c(t.FMFRAMECLR), c(t.FMTITLECLR), c(t.FMSTDCLR), c(t.FMENHCLR),
          c(t.FMMFRAMECL), c(t.FMMSTDCLR),  c(t.FMMENHCLR)};
}

void set_colours(TitleRecord& t, const MenuColours& c) {
  t.FMFRAMECLR = c.frame;
  t.FMTITLECLR = c.title;
  t.FMSTDCLR = c.items;
  t.FMENHCLR = c.highlight;
  t.FMMFRAMECL = c.box_frame;
  t.FMMSTDCLR = c.box_text;
  t.FMMENHCLR = c.box_entry;
}

MenuColours default_menu_colours() { return colours_of(menu_title(1, "")); }

EditSet::EditSet(MenuSetDescription tables) {
  tables_.items = tables.deleted_items.empty() ? std::move(tables.items)
                                               : without(tables.items, tables.deleted_items);
  tables_.titles = tables.deleted_titles.empty() ? std::move(tables.titles)
                                                 : without(tables.titles, tables.deleted_titles);
  // Records in key order, as the indexes give them (a set as written is in
  // that order already).
  const auto by_key = [](const ItemRecord& a, const ItemRecord& b) {
    if (a.MENUNUMBER != b.MENUNUMBER) return a.MENUNUMBER < b.MENUNUMBER;
    return a.ITEMNUMBER < b.ITEMNUMBER;
  };
  if (!std::is_sorted(tables_.items.begin(), tables_.items.end(), by_key))
    std::stable_sort(tables_.items.begin(), tables_.items.end(), by_key);
  tables_.doscommand_memo = tables.doscommand_memo;
}

EditSet EditSet::fresh(const std::string& title, const MenuColours& colours) {
  EditSet set;
  TitleRecord top = menu_title(1, title);
  set_colours(top, colours);
  set.tables_.titles.push_back(top);
  return set;
}

std::vector<size_t> EditSet::positions(int menu) const {
  std::vector<size_t> out;
  for (size_t i = 0; i < tables_.items.size(); ++i)
    if (menu_of(tables_.items[i]) == menu) out.push_back(i);
  std::stable_sort(out.begin(), out.end(), [this](size_t a, size_t b) {
    return tables_.items[a].ITEMNUMBER < tables_.items[b].ITEMNUMBER;
  });
  return out;
}

int EditSet::item_count(int menu) const { return static_cast<int>(positions(menu).size()); }

const ItemRecord* EditSet::item(int menu, int place) const {
  const std::vector<size_t> at = positions(menu);
  if (place < 1 || static_cast<size_t>(place) > at.size()) return nullptr;
  return &tables_.items[at[static_cast<size_t>(place - 1)]];
}

const TitleRecord* EditSet::title(int menu) const {
  for (const TitleRecord& t : tables_.titles)
    if (menu_of(t) == menu) return &t;
  return nullptr;
}

TitleRecord* EditSet::title_record(int menu) {
  for (TitleRecord& t : tables_.titles)
    if (menu_of(t) == menu) return &t;
  return nullptr;
}

std::vector<int> EditSet::menu_numbers() const {
  std::set<int> menus;
  for (const TitleRecord& t : tables_.titles) menus.insert(menu_of(t));
  for (const ItemRecord& r : tables_.items) menus.insert(menu_of(r));
  return {menus.begin(), menus.end()};
}

void EditSet::renumber(int menu) {
  const std::vector<size_t> at = positions(menu);
  for (size_t i = 0; i < at.size(); ++i)
    tables_.items[at[i]].ITEMNUMBER = static_cast<double>(i + 1);
}

bool EditSet::insert_item(int menu, int place, ItemRecord item) {
  const std::vector<size_t> at = positions(menu);
  if (at.size() >= kMaxItems) return false;
  place = std::clamp(place, 1, static_cast<int>(at.size()) + 1);
  for (size_t i = static_cast<size_t>(place - 1); i < at.size(); ++i)
    tables_.items[at[i]].ITEMNUMBER = static_cast<double>(i + 2);
  item.MENUNUMBER = menu;
  item.ITEMNUMBER = place;
  tables_.items.push_back(std::move(item));
  renumber(menu);
  return true;
}

void EditSet::replace_item(int menu, int place, ItemRecord item) {
  const std::vector<size_t> at = positions(menu);
  if (place < 1 || static_cast<size_t>(place) > at.size()) return;
  ItemRecord& slot = tables_.items[at[static_cast<size_t>(place - 1)]];
  item.MENUNUMBER = slot.MENUNUMBER;
  item.ITEMNUMBER = slot.ITEMNUMBER;
  slot = std::move(item);
}

void EditSet::remove_menus(const std::set<int>& menus) {
  std::erase_if(tables_.items, [&menus](const ItemRecord& r) { return menus.count(menu_of(r)); });
  std::erase_if(tables_.titles, [&menus](const TitleRecord& t) { return menus.count(menu_of(t)); });
}

void EditSet::remove_item(int menu, int place, bool with_menus) {
  const std::vector<size_t> at = positions(menu);
  if (place < 1 || static_cast<size_t>(place) > at.size()) return;
  const std::set<int> menus = with_menus ? menus_only_opened_by(menu, place) : std::set<int>{};
  tables_.items.erase(tables_.items.begin() +
                      static_cast<long>(at[static_cast<size_t>(place - 1)]));
  remove_menus(menus);
  renumber(menu);
}

void EditSet::move_item(int menu, int from, int to) {
  const std::vector<size_t> at = positions(menu);
  const int n = static_cast<int>(at.size());
  if (from < 1 || from > n || to < 1 || to > n || from == to) return;
  std::vector<size_t> order = at;
  const size_t moved = order[static_cast<size_t>(from - 1)];
  order.erase(order.begin() + (from - 1));
  order.insert(order.begin() + (to - 1), moved);
  for (size_t i = 0; i < order.size(); ++i)
    tables_.items[order[i]].ITEMNUMBER = static_cast<double>(i + 1);
}

std::set<int> EditSet::menus_only_opened_by(int menu, int place) const {
  const ItemRecord* start = item(menu, place);
  if (!start || !is_submenu(*start)) return {};
  // Links of every menu, by the item that holds them.
  std::map<int, std::vector<const ItemRecord*>> links;
  for (const ItemRecord& r : tables_.items)
    if (is_submenu(r)) links[menu_of(r)].push_back(&r);
  auto reach = [&links](int from, const ItemRecord* skip) {
    std::set<int> seen;
    std::vector<int> todo{from};
    while (!todo.empty()) {
      const int m = todo.back();
      todo.pop_back();
      if (!seen.insert(m).second) continue;
      for (const ItemRecord* r : links[m])
        if (r != skip) todo.push_back(link_of(*r));
    }
    return seen;
  };
  const std::set<int> kept = reach(1, start);
  std::set<int> gone;
  for (int m : reach(link_of(*start), nullptr))
    if (m != 1 && !kept.contains(m)) gone.insert(m);
  return gone;
}

int EditSet::next_menu_number() const {
  int highest = 1;
  for (const TitleRecord& t : tables_.titles) highest = std::max(highest, menu_of(t));
  for (const ItemRecord& r : tables_.items) highest = std::max({highest, menu_of(r), link_of(r)});
  return highest + 1;
}

int EditSet::add_submenu(int menu, int place, const MenuColours& colours) {
  const std::vector<size_t> at = positions(menu);
  if (place < 1 || static_cast<size_t>(place) > at.size()) return 0;
  const int number = next_menu_number();
  ItemRecord& r = tables_.items[at[static_cast<size_t>(place - 1)]];
  r.SUBMENUNUM = number;
  TitleRecord t = menu_title(number, r.NAME);
  set_colours(t, colours);
  tables_.titles.push_back(t);
  return number;
}

void EditSet::set_title(int menu, const std::string& text) {
  if (TitleRecord* t = title_record(menu)) {
    t->TITLE = text;
    return;
  }
  TitleRecord t = menu_title(menu, text);
  tables_.titles.push_back(t);
}

void EditSet::set_menu_colours(int menu, const MenuColours& colours) {
  if (!title_record(menu)) set_title(menu, "");
  set_colours(*title_record(menu), colours);
}

std::set<int> EditSet::reached_from_top() const {
  std::map<int, std::vector<int>> links;
  for (const ItemRecord& r : tables_.items)
    if (is_submenu(r)) links[menu_of(r)].push_back(link_of(r));
  std::set<int> seen;
  std::vector<int> todo{1};
  while (!todo.empty()) {
    const int m = todo.back();
    todo.pop_back();
    if (!seen.insert(m).second) continue;
    for (int to : links[m]) todo.push_back(to);
  }
  return seen;
}

int EditSet::link_unreached(std::vector<std::string>& done) {
  // An item text holds 68 characters: 69 with the runner's leading blank.
  constexpr size_t kMaxText = 68;
  for (int m : menu_numbers()) {
    if (reached_from_top().contains(m)) continue;  // reached, or through a menu just linked
    const TitleRecord* t = title(m);
    std::string text = t ? alltrim(t->TITLE) : "";
    if (text.empty()) text = "Menu " + std::to_string(m);
    if (text.size() > kMaxText) text.resize(kMaxText);
    const int place = item_count(1) + 1;
    if (!insert_item(1, place, submenu_item(1, place, text, m))) return m;
    done.push_back("menu 1 item " + std::to_string(place) + ": added to open menu " +
                   std::to_string(m) + " (\"" + text + "\"), which the top menu did not reach");
  }
  return 0;
}

EditSet::Repair EditSet::repair() {
  const EditSet before = *this;
  std::vector<std::string> done;
  // One title record per menu: the first one stands.
  std::set<int> titled;
  const size_t titles = tables_.titles.size();
  std::erase_if(tables_.titles,
                [&titled](const TitleRecord& t) { return !titled.insert(menu_of(t)).second; });
  if (tables_.titles.size() != titles) done.emplace_back("dropped duplicate title records");
  for (int m : menu_numbers()) {
    std::vector<size_t> at = positions(m);
    if (at.size() > kMaxItems) {
      std::vector<size_t> extra(at.begin() + kMaxItems, at.end());
      std::sort(extra.rbegin(), extra.rend());
      for (size_t i : extra) tables_.items.erase(tables_.items.begin() + static_cast<long>(i));
      done.push_back("menu " + std::to_string(m) + ": items after the 99th dropped");
      at = positions(m);
    }
    for (size_t i = 0; i < at.size(); ++i) {
      if (tables_.items[at[i]].ITEMNUMBER == static_cast<double>(i + 1)) continue;
      renumber(m);
      done.push_back("menu " + std::to_string(m) + ": items renumbered 1.." +
                     std::to_string(at.size()));
      break;
    }
    if (!titled.contains(m)) {
      tables_.titles.push_back(menu_title(m, ""));
      titled.insert(m);
      done.push_back("menu " + std::to_string(m) + ": title record added");
    }
  }
  // A link to a menu that has neither items nor a title opens nothing: the
  // item goes, and its menu closes up.
  std::set<int> closed;
  std::erase_if(tables_.items, [&](const ItemRecord& r) {
    if (!is_submenu(r) || titled.contains(link_of(r))) return false;
    done.push_back("menu " + std::to_string(menu_of(r)) + " item " +
                   std::to_string(static_cast<int>(r.ITEMNUMBER)) + ": link to missing menu " +
                   std::to_string(link_of(r)) + " dropped");
    closed.insert(menu_of(r));
    return true;
  });
  for (int m : closed) renumber(m);
  if (!title(1)) {
    tables_.titles.push_back(menu_title(1, "Main menu"));
    done.emplace_back("menu 1: title record added");
  }
  if (const int stranded = link_unreached(done)) {
    *this = before;
    return {{},
            "menu " + std::to_string(stranded) +
                " cannot be reached from the top menu, which holds 99 items: no item can be"
                " added to open it, so the editor repairs nothing rather than lose the menu"};
  }
  return {done, {}};
}

}  // namespace qv::edit
