// The editor's whole-set files over the shared publisher, set reader and
// set check.
#include "tools/vrxedit/set_io.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "engine/tables.h"
#include "formats/dbf.h"
#include "formats/dbt.h"
#include "formats/ntx.h"
#include "platform/ascii.h"
#include "platform/dos_fs.h"
#include "platform/host_file.h"
#include "runtime/failure.h"
#include "sets/live_version.h"
#include "sets/publish.h"
#include "sets/set_check.h"
#include "sets/set_reader.h"
#include "sets/set_tables.h"

namespace qv::edit {
namespace {

// Copies the file `from` to `to`, replacing it. A signal that interrupts
// the copy's system calls (a timer, a terminal resized) starts the copy
// again; any other failure throws std::filesystem_error.
void copy_whole(const std::filesystem::path& from, const std::filesystem::path& to) {
  namespace fs = std::filesystem;
  for (;;) {
    try {
      fs::copy_file(from, to, fs::copy_options::overwrite_existing);
      return;
    } catch (const fs::filesystem_error& e) {
      if (e.code() != std::errc::interrupted) throw;
    }
  }
}

constexpr const char* kItemFiles[] = {"vrx.dbf", "vrx.dbt", "vrx.ntx"};

// Converts between the editor's in-memory set and the store's whole-set form, and passes reading,
// checking and publishing on to the store. An empty settings list stands for a missing settings
// file in both directions. Publishing needs a held SetLock and writes through the same write_set
// that fills a working directory.
MenuSet menu_set_of(const EditSet& set, const std::vector<memvar::Record>& settings) {
  MenuSet m;
  m.tables = set.tables();
  if (!settings.empty()) m.settings = settings;  // none: no settings.dat, the defaults stand
  return m;
}

// A version whose items are those of the live one: the titles and settings
// written, the item table, its memo file and its index copied as they are.
void write_keeping_items(const std::string& dir, const std::string& set_dir, const EditSet& set,
                         const std::vector<memvar::Record>& settings) {
  namespace fs = std::filesystem;
  MenuSet m;
  m.tables.titles = set.titles();
  if (!settings.empty()) m.settings = settings;
  write_menu_set(dir, m);
  const std::string live = live_dir_of(set_dir);
  for (const char* name : kItemFiles) {
    if (const auto written = find_in_dir(dir, name)) fs::remove(*written);
    if (const auto found = find_in_dir(live, name))
      copy_whole(*found, fs::path(dir) / fs::path(*found).filename());
  }
}

// The keys of a table's records by record number, each `width` bytes; a
// record that is not live has none.
class RecordKeys {
 public:
  RecordKeys(uint32_t records, size_t width)
      : width_(width), keys_(size_t{records} * width, ' '), live_(size_t{records} + 1, false) {}
  uint32_t records() const { return static_cast<uint32_t>(live_.size() - 1); }
  // The key of record `recno` (1 to records()) is put together here.
  char* at(uint32_t recno) {
    live_[recno] = true;
    return keys_.data() + size_t{recno - 1} * width_;
  }
  bool live(uint32_t recno) const { return live_[recno]; }
  std::string_view key(uint32_t recno) const {
    return std::string_view(keys_).substr(size_t{recno - 1} * width_, width_);
  }

 private:
  size_t width_;
  std::string keys_;
  std::vector<bool> live_;
};

// Whether the index `name` in `dir` agrees with its table: its header names
// `expression`, and a walk of its tree meets each of the table's live
// records once, in key order, each under its key in `keys`. Any damage is
// disagreement.
bool index_agrees(const std::string& dir, const char* name, const char* expression,
                  const RecordKeys& keys) {
  const auto found = find_in_dir(dir, name);
  if (!found) return false;
  const auto bytes = read_whole_file(*found);
  if (!bytes || bytes->size() < ntx::kPageSize) return false;
  try {
    const ntx::Header h =
        ntx::parse_header(std::string_view(*bytes).substr(0, ntx::kPageSize), bytes->size());
    if (ascii_upper(h.expression) != ascii_upper(expression)) return false;
    const uint32_t records = keys.records();
    std::vector<bool> seen(size_t{records} + 1, false);
    std::string_view last;
    std::set<uint64_t> pages;
    bool agrees = true;
    std::function<void(uint64_t, int)> visit = [&](uint64_t offset, int depth) {
      if (!agrees || depth > 64 || !ntx::valid_page_offset(offset, bytes->size()) ||
          !pages.insert(offset).second) {
        agrees = false;
        return;
      }
      const ntx::Page p = ntx::decode_page(std::string_view(*bytes).substr(offset, ntx::kPageSize),
                                           h, offset, bytes->size());
      for (size_t i = 0; agrees && i <= p.n(); ++i) {
        if (!p.leaf()) visit(p.child[i], depth + 1);
        if (i == p.n() || !agrees) continue;
        const uint32_t recno = p.recno[i];
        if (recno < 1 || recno > records || !keys.live(recno) || seen[recno] ||
            p.key(i, h.key_size) != keys.key(recno) || keys.key(recno) < last) {
          agrees = false;
          continue;
        }
        seen[recno] = true;
        last = keys.key(recno);
      }
    };
    visit(h.root, 0);
    if (!agrees) return false;
    for (uint32_t r = 1; r <= records; ++r)
      if (keys.live(r) && !seen[r]) return false;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// A number as the runner's str(n, width, decimals) writes it, right-aligned
// in `width` bytes at `out` (stars when it does not fit).
void put_number(char* out, double v, int width, int decimals) {
  char text[64];
  const int n = std::snprintf(text, sizeof text, "%*.*f", width, decimals, v);
  if (n != width) {
    std::memset(out, '*', static_cast<size_t>(width));
    return;
  }
  std::memcpy(out, text, static_cast<size_t>(width));
}

// Whether both indexes of the set in `dir`, read as `file` and laid out as
// `set`, agree with their tables (keys str(menunumber,6)+str(itemnumber,4,1) and
// str(menunumber,6)).
bool indexes_agree(const std::string& dir, const SetFile& file, const EditSet& set) {
  RecordKeys items(file.item_header().record_count, 10);
  set.each_place([&items](uint32_t recno, int menu, double item) {
    char* key = items.at(recno);
    put_number(key, menu, 6, 0);
    put_number(key + 6, item, 4, 1);
  });
  if (!index_agrees(dir, "vrx.ntx", kItemKey, items)) return false;
  RecordKeys titles(file.title_header().record_count, 6);
  for (size_t i = 0; i < file.title_count(); ++i)
    put_number(titles.at(file.title_recno(i)), file.title_menu(i), 6, 0);
  return index_agrees(dir, "vrxtitle.ntx", kTitleKey, titles);
}

std::string read_file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("cannot read " + path);
  return bytes;
}

void write_or_throw(std::ofstream& out, std::string_view bytes, const std::string& path) {
  if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())))
    throw std::runtime_error("cannot write " + path);
}

// Whether two tables' records have one layout: the same fields, in the same
// order, of the same type and width.
bool same_fields(const dbf::Header& a, const dbf::Header& b) {
  if (a.record_length != b.record_length || a.fields.size() != b.fields.size()) return false;
  for (size_t i = 0; i < a.fields.size(); ++i) {
    const dbf::Field &x = a.fields[i], &y = b.fields[i];
    if (x.name != y.name || x.type != y.type || x.width != y.width || x.decimals != y.decimals ||
        x.offset != y.offset)
      return false;
  }
  return true;
}

// The item table's header as the set writer makes it for `set`.
dbf::Header writer_header(const EditSet& set) {
  std::string why;
  const auto h = dbf::make_header(item_fields(set.file()->doscommand_memo()), &why);
  if (!h) throw std::runtime_error(why);
  return *h;
}

// The item table of a version whose changed menus are written afresh and
// whose other items are the live version's records as they stand: the
// changed items are written by the set writer on their own beside the titles,
// then the live records and theirs are put in one table, their memos after
// the live memo file's, and the index is built over it. Nothing but the
// changed menus is held.
void write_spliced_items(const std::string& dir, const std::string& set_dir, const EditSet& set,
                         const std::vector<memvar::Record>& settings) {
  namespace fs = std::filesystem;
  MenuSet m;
  m.tables.items = set.changed_items();
  m.tables.titles = set.titles();
  m.tables.doscommand_memo = set.file()->doscommand_memo();
  m.tables.item_index = false;
  if (!settings.empty()) m.settings = settings;
  write_menu_set(dir, m);
  const std::string table = *find_in_dir(dir, "vrx.dbf");
  const std::string memo = *find_in_dir(dir, "vrx.dbt");
  const auto live_memo = find_in_dir(live_dir_of(set_dir), "vrx.dbt");
  if (!live_memo) throw std::runtime_error("the live version has no vrx.dbt");
  const std::string changed = read_file_bytes(table);
  const std::string changed_memo = read_file_bytes(memo);
  const dbf::Header h = dbf::parse_header(changed, changed.size());
  if (!same_fields(h, set.file()->item_header()))
    throw std::runtime_error("the live item table has another layout");
  // The live memos stand where they are; the changed ones follow them.
  std::error_code e;
  const uint64_t live_size = fs::file_size(*live_memo, e);
  if (e) throw std::runtime_error("cannot read " + *live_memo);
  std::string live_head(dbt::kBlockSize, '\0');
  std::ifstream(*live_memo, std::ios::binary).read(live_head.data(), 4);
  const uint64_t base = std::max<uint64_t>(dbt::parse_next_free(live_head),
                                           (live_size + dbt::kBlockSize - 1) / dbt::kBlockSize);
  if (changed_memo.size() < dbt::kBlockSize) throw std::runtime_error("cannot read " + memo);
  const uint64_t added = changed_memo.size() / dbt::kBlockSize - 1;
  if (base + added > UINT32_MAX) throw std::runtime_error("the memo file would be too large");
  const std::string memo_out = memo + ".splice";
  copy_whole(*live_memo, memo_out);
  fs::resize_file(memo_out, base * dbt::kBlockSize);
  {
    std::ofstream out(memo_out, std::ios::binary | std::ios::in | std::ios::out);
    std::string head = changed_memo.substr(0, dbt::kBlockSize);
    const auto next = static_cast<uint32_t>(base + dbt::parse_next_free(head) - 1);
    for (size_t i = 0; i < 4; ++i) live_head[i] = static_cast<char>((next >> (8 * i)) & 0xFF);
    write_or_throw(out, std::string_view(live_head).substr(0, 4), memo_out);
    out.seekp(static_cast<std::streamoff>(base * dbt::kBlockSize));
    write_or_throw(out, std::string_view(changed_memo).substr(dbt::kBlockSize), memo_out);
    out.flush();
    if (!out) throw std::runtime_error("cannot write " + memo_out);
  }
  const std::vector<uint32_t> kept = set.kept_records();
  // The changed table's header with the count of both (bytes 4 to 7).
  std::string header = changed.substr(0, h.header_length);
  const auto count = static_cast<uint32_t>(kept.size() + h.record_count);
  for (size_t i = 0; i < 4; ++i) header[4 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
  const std::string table_out = table + ".splice";
  {
    std::ofstream out(table_out, std::ios::binary | std::ios::trunc);
    write_or_throw(out, header, table_out);
    for (uint32_t recno : kept) write_or_throw(out, set.file()->item_bytes(recno), table_out);
    std::string record;
    for (uint32_t r = 1; r <= h.record_count; ++r) {
      record.assign(std::string_view(changed).substr(h.record_offset(r), h.record_length));
      for (const dbf::Field& f : h.fields) {
        if (f.type != 'M') continue;
        const uint32_t block =
            dbf::decode_memo_block(std::string_view(record).substr(f.offset, f.width));
        if (block == 0) continue;
        record.replace(f.offset, f.width,
                       dbf::encode_memo_block(static_cast<uint32_t>(base + block - 1), f.width));
      }
      write_or_throw(out, record, table_out);
    }
    write_or_throw(out, std::string(1, dbt::kEnd), table_out);
    out.flush();
    if (!out) throw std::runtime_error("cannot write " + table_out);
  }
  fs::rename(memo_out, memo);
  fs::rename(table_out, table);
  DosFs files({}, dir);
  RuntimeStatus status;
  Tables tables(files, status);
  tables.use("VRX");
  tables.index_on(kItemKey, "VRX");
  tables.close_area();
}

}  // namespace

std::optional<EditSet> open_sound_set(const std::string& set_dir) {
  try {
    const std::string dir = live_dir_of(set_dir);
    auto file = std::make_shared<const SetFile>(dir);
    if (!file->left_out().empty()) return std::nullopt;
    EditSet set = EditSet::over(file);
    if (set.needs_repair() || !indexes_agree(dir, *file, set)) return std::nullopt;
    return set;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Wraps the store's lock so that the header needs only a forward declaration. The move operations
// and the destructor are defined below it because unique_ptr needs the complete type there.
struct SetLock::Held {
  PublishLock lock;
};

SetLock::SetLock(std::unique_ptr<Held> held) : held_(std::move(held)) {}
SetLock::SetLock(SetLock&&) noexcept = default;
SetLock& SetLock::operator=(SetLock&&) noexcept = default;
SetLock::~SetLock() = default;

SetLock SetLock::take(const std::string& set_dir) {
  return SetLock(std::make_unique<Held>(Held{PublishLock::acquire(set_dir)}));
}

SetFaults set_faults(const std::string& set_dir) {
  CheckOptions options;
  options.check_commands = false;
  const std::vector<SetFault> faults = check_menu_set(set_dir, options);
  SetFaults out;
  // Status 2 from the check means the set could not be read, as opposed to one that reads but has
  // faults.
  out.unreadable = check_status(faults) == 2;
  for (const SetFault& f : faults)
    if (f.level != FaultLevel::kWarning) out.lines.push_back(f.line());
  return out;
}

void copy_set_files(const std::string& from, const std::string& to) {
  namespace fs = std::filesystem;
  static const char* const kFiles[] = {"vrx.dbf",      "vrx.dbt",      "vrx.ntx",
                                       "vrxtitle.dbf", "vrxtitle.dbt", "vrxtitle.ntx",
                                       "settings.dat"};
  // The directory stays (a change that could not be published may have
  // failed for want of room beside the set); its files go.
  fs::create_directories(to);
  for (const auto& e : fs::directory_iterator(to)) fs::remove_all(e.path());
  const std::string live = live_dir_of(from);  // a set published by pointer
  for (const char* name : kFiles)
    if (const auto found = find_in_dir(live, name))
      copy_whole(*found, fs::path(to) / fs::path(*found).filename());
}

void write_set(const std::string& dir, const EditSet& set,
               const std::vector<memvar::Record>& settings) {
  write_menu_set(dir, menu_set_of(set, settings));
}

void publish(const SetLock& lock, const std::string& set_dir, const EditSet& set,
             const std::vector<memvar::Record>& settings) {
  publish_set(lock.held_->lock, set_dir, PublishMode::kReplace, [&](const std::string& dir) {
    if (!set.items_changed())
      write_keeping_items(dir, set_dir, set, settings);
    else if (set.file() && same_fields(set.file()->item_header(), writer_header(set)))
      write_spliced_items(dir, set_dir, set, settings);
    else
      write_set(dir, set, settings);
  });
}

}  // namespace qv::edit
