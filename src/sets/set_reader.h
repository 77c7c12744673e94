// A whole menu set in memory: the live records of both tables and the
// settings file as read, with what reading left out; and writing such a set
// into a directory (tables, memo files, indexes, settings.dat).
//
// Reading goes through the table engine's file layer, as the runner reads:
// fields are found by name in whatever layout the table has, deleted
// records are left out, memo texts are read whole. Writing always uses the
// set writer's fixed layout.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "formats/dbf.h"
#include "formats/memvar.h"
#include "sets/set_builder.h"
#include "sets/set_tables.h"

namespace qv {

struct MenuSet {
  // Live records in record order (no deleted ones, both indexes written,
  // DOSCOMMAND as a memo unless the table held it as a character field).
  MenuSetDescription tables;
  // settings.dat as read, records in file order; nullopt: the set has none.
  std::optional<std::vector<memvar::Record>> settings;
  // One line for each thing reading did not keep or could not place in the
  // writer's layout: "vrx.dbf record 7: marked deleted", "vrx.dbf: field
  // NAME is C 80, the set writer writes C 60". Empty for a set that the
  // set writer could have written.
  std::vector<std::string> left_out;
  // Field layouts as found (for reports).
  std::vector<dbf::Field> item_layout, title_layout;
};

// Reads the set in host directory `set_dir`. Throws qv::Failure when a
// table is missing or damaged (the failure the runner would meet).
MenuSet read_menu_set(const std::string& set_dir);

// A set opened for reading a record at a time, for walking sets of any
// size: what read_menu_set gives, but the records stay in the files and are
// read one at a time (in live record order, the deleted ones left out).
class SetFile {
 public:
  // Throws qv::Failure as read_menu_set does.
  explicit SetFile(const std::string& set_dir);

  bool doscommand_memo() const { return doscommand_memo_; }
  const std::optional<std::vector<memvar::Record>>& settings() const { return settings_; }
  // As MenuSet::left_out.
  const std::vector<std::string>& left_out() const { return left_out_; }

  size_t item_count() const { return live_items_.size(); }
  size_t title_count() const { return live_titles_.size(); }
  // The `i`th live item or title (0-based).
  ItemRecord item(size_t i) const { return items_.item(live_items_[i]); }
  TitleRecord title(size_t i) const { return titles_.title(live_titles_[i]); }
  // Its MENUNUMBER and ITEMNUMBER, read without the rest of the record.
  std::pair<double, double> item_key(size_t i) const {
    return items_.menu_and_item(live_items_[i]);
  }
  double title_menu(size_t i) const { return titles_.menu_and_item(live_titles_[i]).first; }

 private:
  SetTableFile items_, titles_;
  bool doscommand_memo_ = true;
  std::optional<std::vector<memvar::Record>> settings_;
  std::vector<std::string> left_out_;
  std::vector<uint32_t> live_items_, live_titles_;
};

// Writes `set` into the existing host directory `dir`: both tables with
// their memo files and indexes, and settings.dat when the set has settings
// (written whole or not at all). Throws qv::Failure when it cannot.
void write_menu_set(const std::string& dir, const MenuSet& set);

// Writes settings.dat into the host directory `dir`, whole or not at all.
// Throws qv::Failure when it cannot.
void write_settings_file(const std::string& dir, const std::vector<memvar::Record>& settings);

// The 29 settings as initialization gives them before any settings file is
// read, in the order the runner saves them; XCURRSET holds `set_name`.
std::vector<memvar::Record> default_settings(const std::string& set_name);

}  // namespace qv
