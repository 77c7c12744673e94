// The menu tables: opening a set, menus, items, titles and the history.
#include "store/menu_store.h"

#include <optional>
#include <utility>

#include "engine/table_file.h"
#include "formats/number_text.h"
#include "platform/file_io.h"
#include "platform/host_entries.h"
#include "runtime/failure.h"
#include "runtime/files.h"
#include "sets/record_fields.h"

namespace qv {
namespace {

// A missing index of a set opened shared: built for this run only, the
// file removed again at once (the open index keeps it until the end).
void index_in_memory(Runtime& rt, const char* base, const char* key) {
  // A directory of our own for it: in memory where the host has that.
  const std::string dir = host::make_private_temp_dir("quorvane-index");
  if (dir.empty()) {
    rt.tables.index_on(key, base);  // fails as any unwritable index does
    return;
  }
  const std::string file = dir + "/" + base + ".ntx";
  try {
    rt.tables.index_on(key, base, file);
  } catch (...) {
    remove_host_file(file);
    host::remove_directory(dir);
    throw;
  }
  remove_host_file(file);
  host::remove_directory(dir);
}

// Steps of one table: test the table file, build a missing index, open the
// table with its index and go to its first record.
bool open_one(Runtime& rt, int area, const char* dbf_file, const char* ntx_file, const char* base,
              const char* key) {
  if (!file_exists(rt.fs, dbf_file)) return false;
  rt.tables.select(area);
  if (!file_exists(rt.fs, ntx_file)) {
    rt.tables.use(base);
    if (!rt.tables.exclusive()) {
      index_in_memory(rt, base, key);
      return true;
    }
    rt.tables.index_on(key, base);
  }
  rt.tables.use(base, {base});
  rt.tables.go_top();
  return true;
}

// A field read where the menu logic uses it as a number or a text: a value
// of another kind is the runtime's "type mismatch" (the comparison or the
// trimming that uses it fails), never a 0 or an empty text that would make
// the item act otherwise than stored.
double as_number(const Value& v) {
  if (!v.is_numeric()) throw Failure(FailureKind::kTypeMismatch, "=", {v, Value::number(0)});
  return v.num().value;
}
std::string as_text(const Value& v) {
  if (!v.is_char()) throw Failure(FailureKind::kTypeMismatch, "ALLTRIM", {v});
  return v.chr();
}

double number(Tables& t, const char* field) { return as_number(t.field(field)); }
std::string text(Tables& t, const char* field) { return as_text(t.field(field)); }

// A record's fields in the order of its list, each read by `field(name)`:
// the first one of another kind stops the read.
template <typename Record, size_t N, typename Field>
Record read_record(const RecordField<Record> (&fields)[N], Field field) {
  Record r;
  for (const RecordField<Record>& f : fields) {
    if (f.number)
      r.*f.number = as_number(field(f.name));
    else
      r.*f.text = as_text(field(f.name));
  }
  return r;
}

std::string menu_key(double menu) { return fixed_text(menu, 6, 0); }

}  // namespace

std::string item_text(Runtime& rt, const char* field) {
  rt.tables.select(kItemArea);
  return text(rt.tables, field);
}

bool held_by_shared_openers(Runtime& rt) {
  const auto host = rt.fs.find("vrx.dbf");
  if (!host) return false;
  TableFile::OpenResult result{};
  int err = 0;
  if (TableFile::open(*host, Access::kExclusive, &result, &err)) return false;
  if (result != TableFile::OpenResult::kLocked) return false;
  return TableFile::open(*host, Access::kShared, &result, &err) != nullptr;
}

std::optional<DirIdentity> set_dir_identity(Runtime& rt) {
  return host::identity(rt.fs.host_cwd());
}

namespace {

bool open_both_tables(Runtime& rt, OpenLines lines) {
  if (lines.items) rt.procs.line(lines.items);
  if (!open_one(rt, kItemArea, "vrx.dbf", "vrx.ntx", "VRX", kItemKey)) return false;
  if (lines.titles) rt.procs.line(lines.titles);
  if (!open_one(rt, kTitleArea, "vrxtitle.dbf", "vrxtitle.ntx", "VRXTITLE", kTitleKey)) {
    rt.tables.select(kItemArea);
    return false;
  }
  rt.tables.select(kItemArea);
  return true;
}

}  // namespace

bool open_menu_set(Runtime& rt, OpenLines lines, std::optional<DirIdentity>* opened) {
  // A publish swaps the whole set directory in one rename. Files opened one
  // by one across that moment would mix two versions (the item table of one
  // and the memo file of the next), so when the directory changed while they
  // were opened, they are opened again from the version that stands now.
  constexpr int kAttempts = 5;
  for (int attempt = 1;; ++attempt) {
    const auto before = set_dir_identity(rt);
    if (opened) *opened = before;
    if (!open_both_tables(rt, lines)) return false;
    if (attempt == kAttempts || set_dir_identity(rt) == before) return true;
    rt.tables.close_all();
  }
}

std::vector<uint32_t> menu_item_records(Runtime& rt, double menu) {
  Tables& t = rt.tables;
  t.select(kItemArea);
  std::vector<uint32_t> records;
  t.seek(Value(menu_key(menu)));
  while (!t.eof() && number(t, "MENUNUMBER") == menu) {
    records.push_back(t.recno());
    t.skip(1);
  }
  return records;
}

bool seek_item(Runtime& rt, double menu, double item) {
  Tables& t = rt.tables;
  t.select(kItemArea);
  const bool found = t.seek(Value(menu_key(menu) + fixed_text(item, 4, 1)));
  t.select(kTitleArea);
  t.seek(Value(menu_key(menu)));
  t.select(kItemArea);
  return found;
}

ItemRecord current_item(Runtime& rt) {
  Tables& t = rt.tables;
  t.select(kItemArea);
  return read_record(kItemFields, [&](const char* name) { return t.field(name); });
}

TitleRecord current_title(Runtime& rt) {
  Tables& t = rt.tables;
  return read_record(kTitleFields, [&](const char* name) { return t.field("B", name); });
}

void remember_args(Runtime& rt, const std::string& args) {
  rt.tables.select(kItemArea);
  rt.tables.replace("LASTARGS", Value(args));
}

void push_history(std::string& menu_hist, std::string& item_hist, double menu, double item) {
  item_hist += fixed_text(item, 4, 0);
  menu_hist += fixed_text(menu, 6, 0);
}

std::optional<HistoryLevel> pop_history(std::string& menu_hist, std::string& item_hist) {
  if (menu_hist.empty() || item_hist.empty()) return std::nullopt;
  const size_t m = std::min<size_t>(6, menu_hist.size());
  const size_t i = std::min<size_t>(4, item_hist.size());
  HistoryLevel level{parse_number(std::string_view(menu_hist).substr(menu_hist.size() - m)),
                     parse_number(std::string_view(item_hist).substr(item_hist.size() - i))};
  menu_hist.erase(menu_hist.size() - m);
  item_hist.erase(item_hist.size() - i);
  return level;
}

}  // namespace qv
