// Reading a damaged set, keeping what can be read.
#include "tools/vrxedit/salvage.h"

#include <cmath>
#include <map>

#include "platform/host_file.h"
#include "routines/strings.h"
#include "runtime/failure.h"
#include "sets/live_version.h"
#include "sets/set_tables.h"

namespace qv::edit {
namespace {

constexpr const char* kItems = "vrx.dbf";
constexpr const char* kTitles = "vrxtitle.dbf";

std::string why_not(const std::exception& e) {
  if (const auto* f = dynamic_cast<const Failure*>(&e); f && !f->detail_text().empty())
    return f->detail_text();
  return e.what();
}

int whole(double v) { return static_cast<int>(std::lround(v)); }

// A title record for each menu that an item is in or that a submenu item
// opens, the top menu always: a submenu titled with the text of the item
// that opens it, as the editor titles a new one.
std::vector<TitleRecord> titles_from(const std::vector<ItemRecord>& items) {
  std::map<int, std::string> menus{{1, "Main menu"}};
  for (const ItemRecord& r : items) {
    menus.try_emplace(whole(r.MENUNUMBER), "");
    if (r.ITEMTYPE == static_cast<double>(kSubmenuItem) && r.SUBMENUNUM >= 1) {
      std::string& title = menus[whole(r.SUBMENUNUM)];
      if (title.empty()) title = alltrim(r.NAME);
    }
  }
  std::vector<TitleRecord> titles;
  for (const auto& [menu, title] : menus)
    if (menu >= 1) titles.push_back(menu_title(menu, title));
  return titles;
}

void read_items(const std::string& dir, Salvage& out) {
  if (!find_in_dir(dir, kItems)) {
    out.done.push_back(std::string(kItems) + ": missing; written with no items");
    return;
  }
  const LoadedTable t = load_table(dir, kItems);
  const dbf::Field* command = t.header.find("DOSCOMMAND");
  out.tables.doscommand_memo = !(command && command->type == 'C');
  std::vector<uint32_t> deleted;  // left out, as every reading leaves them
  for (auto& live :
       live_items(t, &deleted, [&](uint32_t recno, const std::string&field, const std::string&) {
         out.done.push_back(std::string(kItems) + " record " + std::to_string(recno) + ": " +
                            field + " blanked (its memo cannot be read)");
       }))
    out.tables.items.push_back(std::move(live.record));
}

void read_titles(const std::string& dir, Salvage& out) {
  if (!find_in_dir(dir, kTitles)) {
    out.tables.titles = titles_from(out.tables.items);
    out.done.push_back(std::string(kTitles) +
                       ": missing; title records rebuilt from the menus the items name");
    return;
  }
  std::vector<uint32_t> deleted;
  for (auto& live : live_titles(load_table(dir, kTitles), &deleted))
    out.tables.titles.push_back(std::move(live.record));
}

void read_settings(const std::string& dir, Salvage& out) {
  const auto host = find_in_dir(dir, "settings.dat");
  if (!host) return;
  const auto bytes = read_whole_file(*host);
  if (!bytes) throw std::runtime_error("settings.dat cannot be read");
  out.settings = memvar::decode(*bytes).records;
}

}  // namespace

bool holds_a_table(const std::string& set_dir) {
  const LiveVersion live = live_version(set_dir);
  if (live.kind == LiveVersion::Kind::kBad) return true;  // reading it says what is wrong
  const std::string& dir = live.kind == LiveVersion::Kind::kPointed ? live.dir : set_dir;
  return find_in_dir(dir, kItems) || find_in_dir(dir, kTitles);
}

Salvage salvage_set(const std::string& set_dir) {
  Salvage out;
  try {
    // A set published by pointer keeps its tables in its live version.
    const std::string dir = live_dir_of(set_dir);
    read_items(dir, out);
    read_titles(dir, out);
    read_settings(dir, out);
  } catch (const std::exception& e) {
    Salvage none;
    none.refused = why_not(e) + "; no repair reads it";
    return none;
  }
  return out;
}

}  // namespace qv::edit
