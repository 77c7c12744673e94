// Reading a whole set into memory and writing it back.
#include "sets/set_reader.h"

#include <algorithm>
#include <filesystem>

#include "engine/dbf_table.h"
#include "engine/table_errors.h"
#include "formats/dbt.h"
#include "platform/host_file.h"
#include "runtime/failure.h"
#include "sets/live_version.h"
#include "sets/set_tables.h"

namespace qv {
namespace {

std::string describe(const dbf::Field& f) {
  std::string s = f.name;
  s.append(1, ' ').append(1, f.type).append(1, ' ').append(std::to_string(f.width));
  if (f.type == 'N') s.append(1, ' ').append(std::to_string(f.decimals));
  return s;
}

std::string describe(const dbf::FieldDef& f) {
  dbf::Field g;
  g.name = f.name;
  g.type = f.type;
  g.width = f.width;
  g.decimals = f.decimals;
  return describe(g);
}

// The fields of `found` against the writer's layout `ours`: one note per
// field that is missing, extra, or of another type or width.
void compare_layout(const std::string& file, const std::vector<dbf::Field>& found,
                    const std::vector<dbf::FieldDef>& ours, std::vector<std::string>& notes) {
  for (const dbf::FieldDef& o : ours) {
    auto it = std::find_if(found.begin(), found.end(),
                           [&](const dbf::Field& f) { return f.name == o.name; });
    if (it == found.end())
      notes.push_back(file + ": no field " + o.name + " (read as blank)");
    else if (it->type != o.type || it->width != o.width || it->decimals != o.decimals)
      notes.push_back(file + ": field " + describe(*it) + ", the set writer writes " + describe(o));
  }
  for (const dbf::Field& f : found) {
    auto it = std::find_if(ours.begin(), ours.end(),
                           [&](const dbf::FieldDef& o) { return o.name == f.name; });
    if (it == ours.end()) notes.push_back(file + ": extra field " + describe(f) + " left out");
  }
}

template <typename Record>
std::vector<Record> records_only(std::vector<LiveRecord<Record>>&& live) {
  std::vector<Record> out;
  out.reserve(live.size());
  for (auto& l : live) out.push_back(std::move(l.record));
  return out;
}

void note_deleted(const std::string& file, const std::vector<uint32_t>& deleted,
                  std::vector<std::string>& notes) {
  for (uint32_t recno : deleted)
    notes.push_back(file + " record " + std::to_string(recno) + ": marked deleted, left out");
}

void read_settings(const std::string& dir, std::optional<std::vector<memvar::Record>>& settings,
                   std::vector<std::string>& left_out) {
  const auto host = find_in_dir(dir, "settings.dat");
  if (!host) return;
  const auto bytes = read_whole_file(*host);
  if (!bytes) {
    RuntimeStatus status;
    raise_open_error(status, "RESTORE", "SETTINGS.DAT", 5);
  }
  memvar::Decoded d = memvar::decode(*bytes);
  if (d.cut_short) left_out.emplace_back("settings.dat: the last value is cut short, left out");
  settings = std::move(d.records);
}

using memvar::logical_record;
using memvar::number_record;
using memvar::text_record;

}  // namespace

MenuSet read_menu_set(const std::string& set_or_version) {
  // A set published by pointer keeps its tables in its live version.
  const std::string set_dir = live_dir_of(set_or_version);
  MenuSet set;
  const LoadedTable items = load_table(set_dir, "vrx.dbf");
  const LoadedTable titles = load_table(set_dir, "vrxtitle.dbf");
  set.item_layout = items.header.fields;
  set.title_layout = titles.header.fields;
  const dbf::Field* command = items.header.find("DOSCOMMAND");
  set.tables.doscommand_memo = !(command && command->type == 'C');
  compare_layout("vrx.dbf", set.item_layout, item_fields(set.tables.doscommand_memo), set.left_out);
  compare_layout("vrxtitle.dbf", set.title_layout, title_fields(), set.left_out);
  std::vector<uint32_t> deleted_items, deleted_titles;
  set.tables.items = records_only(live_items(items, &deleted_items));
  set.tables.titles = records_only(live_titles(titles, &deleted_titles));
  note_deleted("vrx.dbf", deleted_items, set.left_out);
  note_deleted("vrxtitle.dbf", deleted_titles, set.left_out);
  read_settings(set_dir, set.settings, set.left_out);
  return set;
}

namespace {

// The live record numbers of `t`; the deleted ones noted.
std::vector<uint32_t> live_numbers(const SetTableFile& t, std::vector<std::string>& notes) {
  std::vector<uint32_t> live, deleted;
  live.reserve(t.header().record_count);
  for (uint32_t recno = 1; recno <= t.header().record_count; ++recno)
    (t.deleted(recno) ? deleted : live).push_back(recno);
  note_deleted(t.name(), deleted, notes);
  return live;
}

}  // namespace

SetFile::SetFile(const std::string& set_or_version)
    : items_(live_dir_of(set_or_version), "vrx.dbf"),
      titles_(live_dir_of(set_or_version), "vrxtitle.dbf") {
  const std::string set_dir = live_dir_of(set_or_version);
  const dbf::Field* command = items_.header().find("DOSCOMMAND");
  doscommand_memo_ = !(command && command->type == 'C');
  compare_layout("vrx.dbf", items_.header().fields, item_fields(doscommand_memo_), left_out_);
  compare_layout("vrxtitle.dbf", titles_.header().fields, title_fields(), left_out_);
  live_items_ = live_numbers(items_, left_out_);
  live_titles_ = live_numbers(titles_, left_out_);
  read_settings(set_dir, settings_, left_out_);
}

void write_menu_set(const std::string& dir, const MenuSet& set) {
  build_menu_set(dir, set.tables);
  if (set.settings) write_settings_file(dir, *set.settings);
}

void write_settings_file(const std::string& dir, const std::vector<memvar::Record>& settings) {
  const std::string path = (std::filesystem::path(dir) / "settings.dat").string();
  if (replace_file(path, memvar::encode(settings), true) != WriteResult::kWritten) {
    RuntimeStatus status;
    raise_host_error(status, "SAVE", "SETTINGS.DAT", errno);
  }
}

std::vector<memvar::Record> default_settings(const std::string& set_name) {
  return {
      logical_record("XALLOWESC", true),  logical_record("XBATCHDIR", false),
      text_record("XBATCHDRIV", ""),      number_record("XCURRCOUNT", 0),
      number_record("XCURRITEM", 1),      number_record("XCURRMENU", 1),
      text_record("XCURRSET", set_name),  logical_record("XCURRTITLE", false),
      logical_record("XDISPDATE", true),  logical_record("XDISPTIME", true),
      number_record("XGDATECLR", 30),     number_record("XGENHCOMMC", 48),
      number_record("XGFRAMECLR", 27),    number_record("XGSTDCOMMC", 31),
      number_record("XINACTMINS", 5),     text_record("XITEMHIST", ""),
      logical_record("XLAN_ENV", false),  number_record("XMENHCLR", 224),
      text_record("XMENUHIST", ""),       number_record("XMFRAMECLR", 63),
      number_record("XMMENHCLR", 78),     number_record("XMMFRAMECL", 79),
      number_record("XMMSTDCLR", 78),     number_record("XMSTDCLR", 63),
      number_record("XMTITLECLR", 62),    text_record("XSCRIMAGE", ""),
      logical_record("XSHADOWING", true), text_record("XUSERHELP", ""),
      number_record("XWRAPPING", 2),
  };
}

}  // namespace qv
