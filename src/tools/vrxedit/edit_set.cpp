// The editor's copy of a menu set and the changes made to it.
#include "tools/vrxedit/edit_set.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "routines/strings.h"

namespace qv::edit {
namespace {

// Holds a menu set as two record lists, items and titles, and edits them in memory. Menus are
// joined by number alone: a submenu item's SUBMENUNUM names the MENUNUMBER of the items and title
// it opens. The commands turn a place in a menu into list indexes through positions(), change
// records or their ITEMNUMBER, and close the numbers up again. Questions about what a link keeps
// alive are answered by walking those links from menu 1. repair() brings a set read with faults
// into the shape the other methods expect, or puts it back untouched.
int menu_of(const ItemRecord& r) { return static_cast<int>(std::lround(r.MENUNUMBER)); }
int menu_of(const TitleRecord& r) { return static_cast<int>(std::lround(r.MENUNUMBER)); }
int link_of(const ItemRecord& r) { return static_cast<int>(std::lround(r.SUBMENUNUM)); }
bool is_submenu(const ItemRecord& r) { return r.ITEMTYPE == static_cast<double>(kSubmenuItem); }

// The indexes in `dropped` count positions in `all`, so they must be applied before any sorting or
// erasing.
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

// Only the colours of the record that menu_title builds are used; the number and the title are
// fillers.
MenuColours default_menu_colours() { return colours_of(menu_title(1, "")); }

namespace {

// Held menus read from the file beyond this many are dropped again (the
// ones not changed): a walk through a large set holds a few menus at once.
constexpr size_t kHeldMenus = 32;

}  // namespace

EditSet::EditSet(MenuSetDescription tables) {
  std::vector<bool> dropped(tables.items.size(), false);
  for (size_t i : tables.deleted_items)
    if (i < dropped.size()) dropped[i] = true;
  for (size_t i = 0; i < tables.items.size(); ++i) {
    if (dropped[i]) continue;
    Menu& m = menus_[menu_of(tables.items[i])];
    if (!m.records) m.records.emplace();
    m.records->push_back(std::move(tables.items[i]));
    m.changed = true;
  }
  // Items in place order, as the index gives them.
  const auto by_number = [](const ItemRecord& a, const ItemRecord& b) {
    return a.ITEMNUMBER < b.ITEMNUMBER;
  };
  for (auto& [number, m] : menus_)
    if (!std::is_sorted(m.records->begin(), m.records->end(), by_number))
      std::stable_sort(m.records->begin(), m.records->end(), by_number);
  titles_ = tables.deleted_titles.empty() ? std::move(tables.titles)
                                          : without(tables.titles, tables.deleted_titles);
  doscommand_memo_ = tables.doscommand_memo;
}

EditSet EditSet::over(std::shared_ptr<const SetFile> file) {
  EditSet set;
  for (size_t i = 0; i < file->title_count(); ++i) set.titles_.push_back(file->title(i));
  for (size_t i = 0; i < file->item_count(); ++i) {
    const SetFile::ItemPlace p = file->item_place(i);
    if (!p.memos_in_file) set.memo_lost_ = true;
    set.menus_[static_cast<int>(std::lround(p.menu))].refs.push_back(
        {p.recno, static_cast<float>(p.item), static_cast<int32_t>(std::lround(p.submenu)),
         p.type == static_cast<double>(kSubmenuItem)});
  }
  for (auto& [number, m] : set.menus_)
    std::stable_sort(m.refs.begin(), m.refs.end(),
                     [](const ItemRef& a, const ItemRef& b) { return a.item < b.item; });
  set.doscommand_memo_ = file->doscommand_memo();
  set.file_ = std::move(file);
  return set;
}

EditSet EditSet::fresh(const std::string& title, const MenuColours& colours) {
  EditSet set;
  TitleRecord top = menu_title(1, title);
  set_colours(top, colours);
  set.titles_.push_back(top);
  return set;
}

MenuSetDescription EditSet::tables() const {
  MenuSetDescription d;
  d.titles = titles_;
  d.doscommand_memo = doscommand_memo_;
  for (const auto& [number, m] : menus_) {
    if (m.records) {
      d.items.insert(d.items.end(), m.records->begin(), m.records->end());
      continue;
    }
    for (const ItemRef& r : m.refs) d.items.push_back(file_->item_at(r.recno));
  }
  return d;
}

std::vector<uint32_t> EditSet::kept_records() const {
  std::vector<uint32_t> out;
  for (const auto& [number, m] : menus_)
    if (!m.changed)
      for (const ItemRef& r : m.refs) out.push_back(r.recno);
  return out;
}

void EditSet::each_place(const std::function<void(uint32_t, int, double)>& each) const {
  for (const auto& [number, m] : menus_)
    if (!m.changed)
      for (const ItemRef& r : m.refs) each(r.recno, number, static_cast<double>(r.item));
}

std::vector<ItemRecord> EditSet::changed_items() const {
  std::vector<ItemRecord> out;
  for (const auto& [number, m] : menus_)
    if (m.changed) out.insert(out.end(), m.records->begin(), m.records->end());
  return out;
}

bool EditSet::rebind(std::shared_ptr<const SetFile> file) {
  if (!file_ || file->item_count() != file_->item_count()) return false;
  file_ = std::move(file);
  return true;
}

void EditSet::forget_unchanged(int keep) const {
  size_t held = 0;
  for (const auto& [number, m] : menus_)
    if (m.records && !m.changed) ++held;
  if (held < kHeldMenus) return;
  for (auto& [number, m] : menus_)
    if (number != keep && m.records && !m.changed) m.records.reset();
}

std::vector<ItemRecord>& EditSet::records(int menu) const {
  Menu& m = menus_[menu];
  if (m.records) return *m.records;
  forget_unchanged(menu);
  std::vector<ItemRecord> read;
  read.reserve(m.refs.size());
  for (const ItemRef& r : m.refs) read.push_back(file_->item_at(r.recno));
  m.records = std::move(read);
  return *m.records;
}

std::vector<ItemRecord>& EditSet::changing(int menu) {
  std::vector<ItemRecord>& items = records(menu);
  Menu& m = menus_[menu];
  m.changed = true;
  m.refs.clear();
  items_changed_ = true;
  return items;
}

std::vector<std::pair<int, int>> EditSet::links(const Menu& m) const {
  std::vector<std::pair<int, int>> out;
  if (m.records) {
    for (size_t i = 0; i < m.records->size(); ++i)
      if (is_submenu((*m.records)[i]))
        out.emplace_back(static_cast<int>(i) + 1, link_of((*m.records)[i]));
    return out;
  }
  for (size_t i = 0; i < m.refs.size(); ++i)
    if (m.refs[i].opens) out.emplace_back(static_cast<int>(i) + 1, m.refs[i].submenu);
  return out;
}

int EditSet::item_count(int menu) const {
  const auto it = menus_.find(menu);
  if (it == menus_.end()) return 0;
  return static_cast<int>(it->second.records ? it->second.records->size() : it->second.refs.size());
}

const ItemRecord* EditSet::item(int menu, int place) const {
  if (place < 1 || place > item_count(menu)) return nullptr;
  return &records(menu)[static_cast<size_t>(place - 1)];
}

const TitleRecord* EditSet::title(int menu) const {
  for (const TitleRecord& t : titles_)
    if (menu_of(t) == menu) return &t;
  return nullptr;
}

TitleRecord* EditSet::title_record(int menu) {
  for (TitleRecord& t : titles_)
    if (menu_of(t) == menu) return &t;
  return nullptr;
}

std::vector<int> EditSet::menu_numbers() const {
  std::set<int> menus;
  for (const TitleRecord& t : titles_) menus.insert(menu_of(t));
  for (const auto& [number, m] : menus_)
    if (item_count(number) > 0) menus.insert(number);
  return {menus.begin(), menus.end()};
}

void EditSet::renumber(std::vector<ItemRecord>& items) {
  for (size_t i = 0; i < items.size(); ++i) items[i].ITEMNUMBER = static_cast<double>(i + 1);
}

bool EditSet::insert_item(int menu, int place, ItemRecord item) {
  if (item_count(menu) >= kMaxItems) return false;
  std::vector<ItemRecord>& items = changing(menu);
  place = std::clamp(place, 1, static_cast<int>(items.size()) + 1);
  item.MENUNUMBER = menu;
  items.insert(items.begin() + (place - 1), std::move(item));
  renumber(items);
  return true;
}

void EditSet::replace_item(int menu, int place, ItemRecord item) {
  if (place < 1 || place > item_count(menu)) return;
  ItemRecord& slot = changing(menu)[static_cast<size_t>(place - 1)];
  item.MENUNUMBER = slot.MENUNUMBER;
  item.ITEMNUMBER = slot.ITEMNUMBER;
  slot = std::move(item);
}

void EditSet::remove_menus(const std::set<int>& menus) {
  for (int m : menus)
    if (menus_.erase(m)) items_changed_ = true;
  std::erase_if(titles_, [&menus](const TitleRecord& t) { return menus.count(menu_of(t)); });
}

void EditSet::remove_item(int menu, int place, bool with_menus) {
  if (place < 1 || place > item_count(menu)) return;
  const std::set<int> menus = with_menus ? menus_only_opened_by(menu, place) : std::set<int>{};
  std::vector<ItemRecord>& items = changing(menu);
  items.erase(items.begin() + (place - 1));
  renumber(items);
  remove_menus(menus);
}

void EditSet::move_item(int menu, int from, int to) {
  const int n = item_count(menu);
  if (from < 1 || from > n || to < 1 || to > n || from == to) return;
  std::vector<ItemRecord>& items = changing(menu);
  ItemRecord moved = std::move(items[static_cast<size_t>(from - 1)]);
  items.erase(items.begin() + (from - 1));
  items.insert(items.begin() + (to - 1), std::move(moved));
  renumber(items);
}

std::set<int> EditSet::menus_only_opened_by(int menu, int place) const {
  const ItemRecord* start = item(menu, place);
  if (!start || !is_submenu(*start)) return {};
  const int start_link = link_of(*start);
  // Links of every menu, each with its place.
  std::map<int, std::vector<std::pair<int, int>>> all;
  for (const auto& [number, m] : menus_) all[number] = links(m);
  auto reach = [&](int from, bool skip) {
    std::set<int> seen;
    std::vector<int> todo{from};
    while (!todo.empty()) {
      const int m = todo.back();
      todo.pop_back();
      if (!seen.insert(m).second) continue;
      for (const auto& [at, to] : all[m])
        if (!skip || m != menu || at != place) todo.push_back(to);
    }
    return seen;
  };
  const std::set<int> kept = reach(1, true);
  std::set<int> gone;
  for (int m : reach(start_link, false))
    if (m != 1 && !kept.contains(m)) gone.insert(m);
  return gone;
}

int EditSet::next_menu_number() const {
  int highest = 1;
  for (const TitleRecord& t : titles_) highest = std::max(highest, menu_of(t));
  for (const auto& [number, m] : menus_) {
    if (item_count(number) > 0) highest = std::max(highest, number);
    if (m.records) {
      for (const ItemRecord& r : *m.records) highest = std::max(highest, link_of(r));
      continue;
    }
    for (const ItemRef& r : m.refs) highest = std::max(highest, static_cast<int>(r.submenu));
  }
  return highest + 1;
}

int EditSet::add_submenu(int menu, int place, const MenuColours& colours) {
  if (place < 1 || place > item_count(menu)) return 0;
  const int number = next_menu_number();
  ItemRecord& r = changing(menu)[static_cast<size_t>(place - 1)];
  r.SUBMENUNUM = number;
  TitleRecord t = menu_title(number, r.NAME);
  set_colours(t, colours);
  titles_.push_back(t);
  return number;
}

void EditSet::set_title(int menu, const std::string& text) {
  if (TitleRecord* t = title_record(menu)) {
    t->TITLE = text;
    return;
  }
  TitleRecord t = menu_title(menu, text);
  titles_.push_back(t);
}

void EditSet::set_menu_colours(int menu, const MenuColours& colours) {
  // Makes sure a title record exists, so the lookup on the next line cannot give a null pointer.
  if (!title_record(menu)) set_title(menu, "");
  set_colours(*title_record(menu), colours);
}

std::set<int> EditSet::reached_from_top() const {
  std::map<int, std::vector<int>> links;
  for (const auto& [number, m] : menus_)
    for (const auto& [at, to] : this->links(m)) links[number].push_back(to);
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
  // The list is a snapshot in ascending order, while the reached set is computed again for each
  // menu. If 4 and 5 are unreached and 4 links to 5, only 4 gets an item, since 5 is then reached
  // through it.
  for (int m : menu_numbers()) {
    if (reached_from_top().contains(m)) continue;  // reached, or through a menu just linked
    const TitleRecord* t = title(m);
    std::string text = t ? alltrim(t->TITLE) : "";
    if (text.empty()) text = "Menu " + std::to_string(m);
    if (text.size() > kMaxText) text.resize(kMaxText);
    const int place = item_count(1) + 1;
    // insert_item refuses when the top menu is full; the number goes back to repair(), which
    // undoes everything. A result of 0 means that each menu is now reached.
    if (!insert_item(1, place, submenu_item(1, place, text, m))) return m;
    done.push_back("menu 1 item " + std::to_string(place) + ": added to open menu " +
                   std::to_string(m) + " (\"" + text + "\"), which the top menu did not reach");
  }
  return 0;
}

bool EditSet::needs_repair() const {
  if (memo_lost_) return true;
  std::set<int> titled;
  for (const TitleRecord& t : titles_)
    if (!titled.insert(menu_of(t)).second) return true;
  if (!titled.contains(1)) return true;
  for (const auto& [number, m] : menus_) {
    const int n = item_count(number);
    if (n == 0) continue;
    if (n > kMaxItems || !titled.contains(number)) return true;
    for (int place = 1; place <= n; ++place) {
      const double at = m.records ? (*m.records)[static_cast<size_t>(place - 1)].ITEMNUMBER
                                  : m.refs[static_cast<size_t>(place - 1)].item;
      if (at != static_cast<double>(place)) return true;
    }
    for (const auto& [at, to] : links(m))
      if (!titled.contains(to)) return true;
  }
  const std::set<int> reached = reached_from_top();
  for (int m : menu_numbers())
    if (!reached.contains(m)) return true;
  return false;
}

EditSet::Repair EditSet::repair() {
  const EditSet before = *this;
  std::vector<std::string> done;
  // One title record per menu: the first one stands.
  std::set<int> titled;
  const size_t titles = titles_.size();
  std::erase_if(titles_,
                [&titled](const TitleRecord& t) { return !titled.insert(menu_of(t)).second; });
  if (titles_.size() != titles) done.emplace_back("dropped duplicate title records");
  for (int m : menu_numbers()) {
    if (item_count(m) > kMaxItems) {
      changing(m).resize(kMaxItems);
      done.push_back("menu " + std::to_string(m) + ": items after the 99th dropped");
    }
    const int n = item_count(m);
    for (int i = 0; i < n; ++i) {
      if (item(m, i + 1)->ITEMNUMBER == static_cast<double>(i + 1)) continue;
      renumber(changing(m));
      done.push_back("menu " + std::to_string(m) + ": items renumbered 1.." + std::to_string(n));
      break;
    }
    if (!titled.contains(m)) {
      titles_.push_back(menu_title(m, ""));
      titled.insert(m);
      done.push_back("menu " + std::to_string(m) + ": title record added");
    }
  }
  // A link to a menu that has neither items nor a title opens nothing: the
  // item goes, and its menu closes up.
  for (auto& [number, m] : menus_) {
    bool broken = false;
    for (const auto& [at, to] : links(m)) broken = broken || !titled.contains(to);
    if (!broken) continue;
    std::vector<ItemRecord>& items = changing(number);
    std::erase_if(items, [&](const ItemRecord& r) {
      if (!is_submenu(r) || titled.contains(link_of(r))) return false;
      done.push_back("menu " + std::to_string(menu_of(r)) + " item " +
                     std::to_string(static_cast<int>(r.ITEMNUMBER)) + ": link to missing menu " +
                     std::to_string(link_of(r)) + " dropped");
      return true;
    });
    renumber(items);
  }
  if (!title(1)) {
    titles_.push_back(menu_title(1, "Main menu"));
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
