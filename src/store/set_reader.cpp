// Reading a whole set into memory and writing it back.
#include "store/set_reader.h"

#include "store/set_tables.h"

#include <algorithm>
#include <filesystem>

#include "formats/dbt.h"
#include "platform/host_file.h"
#include "runtime/dbf_table.h"
#include "runtime/failure.h"
#include "runtime/table_errors.h"

namespace qv {
namespace {

// Where each field of a record goes; a field the record does not name is
// left out of it.
template <typename Record>
struct FieldSlot {
  const char* name;
  std::string Record::*text = nullptr;
  double Record::*number = nullptr;
};

const std::vector<FieldSlot<ItemRecord>>& item_slots() {
  static const std::vector<FieldSlot<ItemRecord>> slots = {
      {"MENUNUMBER", nullptr, &ItemRecord::MENUNUMBER},
      {"ITEMNUMBER", nullptr, &ItemRecord::ITEMNUMBER},
      {"NAME", &ItemRecord::NAME},
      {"HELPMSG", &ItemRecord::HELPMSG},
      {"ITEMTYPE", nullptr, &ItemRecord::ITEMTYPE},
      {"DOSCOMMAND", &ItemRecord::DOSCOMMAND},
      {"SUBMENUNUM", nullptr, &ItemRecord::SUBMENUNUM},
      {"PASSWORD", &ItemRecord::PASSWORD},
      {"ARGPROMPT", &ItemRecord::ARGPROMPT},
      {"LASTARGS", &ItemRecord::LASTARGS},
      {"DISPLAYTEX", &ItemRecord::DISPLAYTEX},
      {"DTWIDTH", nullptr, &ItemRecord::DTWIDTH},
      {"DTLINES", nullptr, &ItemRecord::DTLINES},
  };
  return slots;
}

const std::vector<FieldSlot<TitleRecord>>& title_slots() {
  static const std::vector<FieldSlot<TitleRecord>> slots = {
      {"MENUNUMBER", nullptr, &TitleRecord::MENUNUMBER},
      {"TITLE", &TitleRecord::TITLE},
      {"FMFRAMECLR", nullptr, &TitleRecord::FMFRAMECLR},
      {"FMTITLECLR", nullptr, &TitleRecord::FMTITLECLR},
      {"FMSTDCLR", nullptr, &TitleRecord::FMSTDCLR},
      {"FMENHCLR", nullptr, &TitleRecord::FMENHCLR},
      {"FMMFRAMECL", nullptr, &TitleRecord::FMMFRAMECL},
      {"FMMSTDCLR", nullptr, &TitleRecord::FMMSTDCLR},
      {"FMMENHCLR", nullptr, &TitleRecord::FMMENHCLR},
  };
  return slots;
}

// Moves a whole menu set between a directory and a MenuSet in memory. Reading loads both tables,
// compares their layouts with the ones used for writing, keeps the live records and then adds the
// settings. What is dropped or differs becomes lines in left_out, in the order layouts, deleted
// records, settings. A table or memo that cannot be read ends the reading with an exception
// instead of a note. Writing builds the tables first and then replaces settings.dat.
std::string describe(const dbf::Field& f) {
  std::string s = f.name;
  s.append(1, ' ').append(1, f.type).append(1, ' ').append(std::to_string(f.width));
  // Only numeric fields show decimals: a character field ends at its width, as in "NAME C 60", a
  // numeric one of width 5 with 1 decimal in "N 5 1".
  if (f.type == 'N') s.append(1, ' ').append(std::to_string(f.decimals));
  return s;
}

// Copies into a dbf::Field so that both halves of a layout note are worded by the same code.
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
      notes.push_back(file + ": field " + describe(*it) + ", the set writer writes " +
                      describe(o));
  }
  for (const dbf::Field& f : found) {
    auto it = std::find_if(ours.begin(), ours.end(),
                           [&](const dbf::FieldDef& o) { return o.name == f.name; });
    if (it == ours.end()) notes.push_back(file + ": extra field " + describe(f) + " left out");
  }
}


template <typename Record>
std::vector<Record> read_records(const LoadedTable& t, const std::vector<FieldSlot<Record>>& slots,
                                 std::vector<std::string>& notes) {
  struct Bound {
    const dbf::Field* field;
    const FieldSlot<Record>* slot;
  };
  std::vector<Bound> bound;
  for (const auto& slot : slots) {
    const dbf::Field* f = t.header.find(slot.name);
    if (!f) continue;
    const bool fits = slot.text ? (f->type == 'C' || f->type == 'M') : f->type == 'N';
    if (fits) bound.push_back({f, &slot});
  }
  std::vector<Record> out;
  out.reserve(t.header.record_count);
  for (uint32_t recno = 1; recno <= t.header.record_count; ++recno) {
    const std::string_view bytes = t.record(recno);
    if (bytes[0] == '*') {
      notes.push_back(t.name + " record " + std::to_string(recno) + ": marked deleted, left out");
      continue;
    }
    Record r;
    for (const Bound& b : bound) {
      Value v = field_value(t, *b.field, bytes);
      if (b.slot->text && v.is_char()) r.*(b.slot->text) = std::move(v.chr());
      if (b.slot->number && v.is_numeric()) r.*(b.slot->number) = v.num().value;
    }
    out.push_back(std::move(r));
  }
  return out;
}

void read_settings(const std::string& dir, MenuSet& set) {
  const auto host = find_in_dir(dir, "settings.dat");
  if (!host) return;
  const auto bytes = read_whole_file(*host);
  if (!bytes) {
    RuntimeStatus status;
    raise_open_error(status, "RESTORE", "SETTINGS.DAT", 5);
  }
  memvar::Decoded d = memvar::decode(*bytes);
  if (d.cut_short) set.left_out.push_back("settings.dat: the last value is cut short, left out");
  set.settings = std::move(d.records);
}

memvar::Record logical(const char* name, bool v) {
  memvar::Record r;
  r.name = name;
  r.type = memvar::Type::kLogical;
  r.logical = v;
  return r;
}
memvar::Record number(const char* name, double v) {
  memvar::Record r;
  r.name = name;
  r.type = memvar::Type::kNumeric;
  r.number = v;
  return r;
}
memvar::Record text(const char* name, std::string v) {
  memvar::Record r;
  r.name = name;
  r.type = memvar::Type::kCharacter;
  r.text = std::move(v);
  return r;
}

}  // namespace

MenuSet read_menu_set(const std::string& set_dir) {
  MenuSet set;
  const LoadedTable items = load_table(set_dir, "vrx.dbf");
  const LoadedTable titles = load_table(set_dir, "vrxtitle.dbf");
  set.item_layout = items.header.fields;
  set.title_layout = titles.header.fields;
  const dbf::Field* command = items.header.find("DOSCOMMAND");
  set.tables.doscommand_memo = !(command && command->type == 'C');
  compare_layout("vrx.dbf", set.item_layout, item_fields(set.tables.doscommand_memo),
                 set.left_out);
  compare_layout("vrxtitle.dbf", set.title_layout, title_fields(), set.left_out);
  set.tables.items = read_records(items, item_slots(), set.left_out);
  set.tables.titles = read_records(titles, title_slots(), set.left_out);
  read_settings(set_dir, set);
  return set;
}

void write_menu_set(const std::string& dir, const MenuSet& set) {
  // Comes first, so an exception while building the tables leaves settings.dat untouched.
  build_menu_set(dir, set.tables);
  if (!set.settings) return;
  const std::string path = (std::filesystem::path(dir) / "settings.dat").string();
  if (replace_file(path, memvar::encode(*set.settings), true) != WriteResult::kWritten) {
    RuntimeStatus status;
    raise_host_error(status, "SAVE", "SETTINGS.DAT", errno);
  }
}

std::vector<memvar::Record> default_settings(const std::string& set_name) {
  return {
      logical("XALLOWESC", true),   logical("XBATCHDIR", false),
      text("XBATCHDRIV", ""),       number("XCURRCOUNT", 0),
      number("XCURRITEM", 1),       number("XCURRMENU", 1),
      text("XCURRSET", set_name),   logical("XCURRTITLE", false),
      logical("XDISPDATE", true),   logical("XDISPTIME", true),
      number("XGDATECLR", 30),      number("XGENHCOMMC", 48),
      number("XGFRAMECLR", 27),     number("XGSTDCOMMC", 31),
      number("XINACTMINS", 5),      text("XITEMHIST", ""),
      logical("XLAN_ENV", false),   number("XMENHCLR", 224),
      text("XMENUHIST", ""),        number("XMFRAMECLR", 63),
      number("XMMENHCLR", 78),      number("XMMFRAMECL", 79),
      number("XMMSTDCLR", 78),      number("XMSTDCLR", 63),
      number("XMTITLECLR", 62),     text("XSCRIMAGE", ""),
      logical("XSHADOWING", true),  text("XUSERHELP", ""),
      number("XWRAPPING", 2),
  };
}

}  // namespace qv
