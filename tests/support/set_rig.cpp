// A menu set in a temporary start directory with a session over it.
#include "support/set_rig.h"

#include <filesystem>

#include "engine/tables.h"
#include "store/menu_store.h"

namespace qv::test {

// Keeps a menu set one level below the start directory and reads back what a run left there. Paths
// are built in one chain, set_path through start_path and set_file through start_file, down to the
// temporary directory. The settings and items are read from disk at each call, not from the
// session's memory, while row, text and attr ask the platform for what it shows.
SetRig::SetRig(const std::string& set_name, const std::string& start_dir,
               DosFs::DriveMap extra_drives)
    : f(start_dir, std::move(extra_drives)), set(set_name), start(start_dir) {
  f.platform.set_date(CivilDate{1991, 3, 7});
}

void SetRig::build(const MenuSetDescription& spec) {
  std::filesystem::create_directories(set_path());
  build_menu_set(set_path(), spec);
}

void SetRig::restart() {
  // The fixture replaces its platform here, and the date set in the constructor goes with it, so
  // it has to be set again afterwards.
  f.restart();
  f.platform.set_date(CivilDate{1991, 3, 7});
}

std::map<std::string, memvar::Record> SetRig::settings() const {
  std::map<std::string, memvar::Record> out;
  if (auto bytes = set_file("settings.dat"))
    for (memvar::Record& r : memvar::decode(*bytes).records) out[r.name] = r;
  return out;
}

void SetRig::write_settings(const std::vector<memvar::Record>& records) {
  // The qualifier is needed: without it the name would find this one-argument member and not the
  // free function.
  test::write_settings(set_path(), records);
}

std::optional<ItemRecord> SetRig::item(double menu, double number) {
  // A file system and tables of its own, so the lookup leaves the session's selected area and
  // record position alone.
  DosFs fs({{'C', f.tmp.path()}}, set_path());
  RuntimeStatus status;
  Tables tables(fs, status);
  tables.set_exclusive(false);
  tables.select(kItemArea);
  tables.use("VRX");
  for (tables.go_top(); !tables.eof(); tables.skip(1)) {
    if (tables.field("MENUNUMBER").number_or_zero() != menu ||
        tables.field("ITEMNUMBER").number_or_zero() != number)
      continue;
    // The first record that matches both numbers is returned. Only the fields copied below are
    // filled; the rest of the record keeps its defaults.
    ItemRecord r;
    r.MENUNUMBER = menu;
    r.ITEMNUMBER = number;
    r.NAME = std::string(tables.field("NAME").text_or_empty());
    r.ITEMTYPE = tables.field("ITEMTYPE").number_or_zero();
    r.DOSCOMMAND = std::string(tables.field("DOSCOMMAND").text_or_empty());
    r.PASSWORD = std::string(tables.field("PASSWORD").text_or_empty());
    r.ARGPROMPT = std::string(tables.field("ARGPROMPT").text_or_empty());
    r.LASTARGS = std::string(tables.field("LASTARGS").text_or_empty());
    return r;
  }
  return std::nullopt;
}

std::string SetRig::start_path(const std::string& rel) const {
  // An empty name is handled apart so that the path does not end in a slash.
  return rel.empty() ? f.tmp.at(start) : f.tmp.at(start + "/" + rel);
}

std::string SetRig::set_path(const std::string& rel) const {
  return start_path(rel.empty() ? set : set + "/" + rel);
}

std::optional<std::string> SetRig::start_file(const std::string& name) const {
  if (!f.tmp.exists(start + "/" + name)) return std::nullopt;
  return f.tmp.read(start + "/" + name);
}

std::optional<std::string> SetRig::set_file(const std::string& name) const {
  return start_file(set + "/" + name);
}

std::string SetRig::row(int r) const { return f.platform.shown_row(r); }
std::string SetRig::text(int r, int c, int len) const { return f.platform.shown_text(r, c, len); }
uint8_t SetRig::attr(int r, int c) const { return f.platform.shown_attr(r, c); }

}  // namespace qv::test
