// Carrying LASTARGS and the user's place over to a new version, and telling
// two versions apart.
#include "sets/carry_over.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "formats/dbf.h"
#include "formats/memvar.h"
#include "platform/ascii.h"
#include "platform/host_file.h"
#include "sets/live_version.h"
#include "sets/set_tables.h"

namespace qv {
namespace fs = std::filesystem;
namespace {

struct ItemTable {
  std::string bytes;
  dbf::Header header;
  const dbf::Field* menu = nullptr;
  const dbf::Field* item = nullptr;
  const dbf::Field* args = nullptr;
};

std::optional<ItemTable> read_items(const std::string& dir) {
  const auto host = find_in_dir(dir, "vrx.dbf");
  if (!host) return std::nullopt;
  auto bytes = read_whole_file(*host);
  if (!bytes) return std::nullopt;
  ItemTable t;
  t.bytes = std::move(*bytes);
  try {
    t.header = dbf::parse_header(t.bytes, t.bytes.size());
  } catch (...) {
    return std::nullopt;  // damaged: nothing can be carried from it
  }
  t.menu = t.header.find("MENUNUMBER");
  t.item = t.header.find("ITEMNUMBER");
  t.args = t.header.find("LASTARGS");
  if (!t.menu || !t.item || !t.args) return std::nullopt;
  return t;
}

std::string_view field_bytes(const ItemTable& t, uint32_t recno, const dbf::Field& f) {
  const size_t at = t.header.header_length + size_t{recno} * t.header.record_length + f.offset;
  if (at + f.width > t.bytes.size()) return {};
  return std::string_view(t.bytes).substr(at, f.width);
}

uint32_t records_in(const ItemTable& t) {
  const size_t room = t.bytes.size() > t.header.header_length
                          ? (t.bytes.size() - t.header.header_length) / t.header.record_length
                          : 0;
  return static_cast<uint32_t>(std::min<size_t>(room, t.header.record_count));
}

// An item's menu and item number, as stored, over the table's own bytes.
struct ItemKey {
  std::string_view menu, item;
  bool operator==(const ItemKey&) const = default;
};

ItemKey key_of(const ItemTable& t, uint32_t recno) {
  return {field_bytes(t, recno, *t.menu), field_bytes(t, recno, *t.item)};
}

size_t hash_of(const ItemKey& k) {
  const std::hash<std::string_view> h;
  return h(k.menu) * 31 + h(k.item);
}

// The live record of each menu and item number (of two with the same
// numbers, the later), in a table of open slots over the live bytes: no
// key is copied.
class LiveRecords {
 public:
  explicit LiveRecords(const ItemTable& live) : live_(live) {
    const uint32_t n = records_in(live);
    size_t room = 16;
    while (room < size_t{n} * 2) room *= 2;
    slots_.assign(room, kEmpty);
    for (uint32_t r = 0; r < n; ++r) slots_[slot_of(key_of(live, r))] = r;
  }

  // The live record of `key`, or kEmpty.
  uint32_t find(const ItemKey& key) const { return slots_[slot_of(key)]; }

  static constexpr uint32_t kEmpty = UINT32_MAX;

 private:
  // The slot that holds `key`, or the empty one where it would go.
  size_t slot_of(const ItemKey& key) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash_of(key) & mask;; i = (i + 1) & mask)
      if (slots_[i] == kEmpty || key_of(live_, slots_[i]) == key) return i;
  }

  const ItemTable& live_;
  std::vector<uint32_t> slots_;
};

void carry_lastargs(const std::string& live_dir, const std::string& new_dir) {
  const auto live = read_items(live_dir);
  auto fresh = read_items(new_dir);
  if (!live || !fresh) return;
  const LiveRecords typed(*live);
  bool changed = false;
  std::string value;
  for (uint32_t r = 0; r < records_in(*fresh); ++r) {
    const uint32_t from = typed.find(key_of(*fresh, r));
    if (from == LiveRecords::kEmpty) continue;
    value.assign(field_bytes(*live, from, *live->args));
    value.resize(fresh->args->width, ' ');
    const size_t at =
        fresh->header.header_length + size_t{r} * fresh->header.record_length + fresh->args->offset;
    if (fresh->bytes.compare(at, value.size(), value) == 0) continue;
    fresh->bytes.replace(at, value.size(), value);
    changed = true;
  }
  if (!changed) return;
  const std::string path = *find_in_dir(new_dir, "vrx.dbf");
  if (replace_file(path, fresh->bytes, false) != WriteResult::kWritten)
    throw std::runtime_error("cannot write " + path);
}

bool is_place(const std::string& name) {
  return name == "XCURRMENU" || name == "XCURRITEM" || name == "XMENUHIST" || name == "XITEMHIST";
}

void carry_place(const std::string& live_dir, const std::string& new_dir) {
  const auto live_host = find_in_dir(live_dir, "settings.dat");
  if (!live_host) return;
  const auto live = read_whole_file(*live_host);
  if (!live) return;
  const auto new_host = find_in_dir(new_dir, "settings.dat");
  const std::string path = new_host.value_or((fs::path(new_dir) / "settings.dat").string());
  std::string bytes;
  if (!new_host) {
    bytes = *live;
  } else {
    const auto fresh = read_whole_file(*new_host);
    if (!fresh) throw std::runtime_error("cannot read " + *new_host);
    const std::vector<memvar::Record> written = memvar::decode(*fresh).records;
    std::vector<memvar::Record> records = written;
    // Each place value takes the live one where it stands; a place value the
    // new version lacks is added at the end.
    for (const memvar::Record& r : memvar::decode(*live).records) {
      if (!is_place(r.name)) continue;
      auto at = std::find_if(records.begin(), records.end(),
                             [&](const memvar::Record& x) { return x.name == r.name; });
      if (at != records.end())
        *at = r;
      else
        records.push_back(r);
    }
    if (records == written) return;  // nothing of the place to carry
    bytes = memvar::encode(records);
  }
  if (replace_file(path, bytes, false) != WriteResult::kWritten)
    throw std::runtime_error("cannot write " + path);
}

std::map<std::string, std::string> files_of(const std::string& dir) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (!e.is_regular_file() || name == kWholeMarker || name == kLivePointer) continue;
    out[ascii_lower(name)] = e.path().string();
  }
  return out;
}

// Whether two files of one name hold the same bytes, read a piece at a
// time so that the first difference ends it; a table's bytes 1 to 3 are the
// date it was last written and are not compared.
bool same_bytes(const std::string& name, const std::string& a_path, const std::string& b_path) {
  std::ifstream a(a_path, std::ios::binary), b(b_path, std::ios::binary);
  if (!a || !b) return false;
  const bool table = name.size() > 4 && name.ends_with(".dbf");
  constexpr size_t kPiece = 1 << 20;
  std::vector<char> x(kPiece), y(kPiece);
  for (bool first = true;; first = false) {
    a.read(x.data(), kPiece);
    b.read(y.data(), kPiece);
    const std::streamsize n = a.gcount();
    if (n != b.gcount() || a.bad() || b.bad()) return false;
    if (n == 0) return a.eof() && b.eof();
    const size_t len = static_cast<size_t>(n);
    const size_t from = first && table && len > 4 ? 4 : 0;
    if (from == 4 && x[0] != y[0]) return false;
    if (std::memcmp(x.data() + from, y.data() + from, len - from) != 0) return false;
    if (len < kPiece) return a.peek() == EOF && b.peek() == EOF;
  }
}

}  // namespace

void carry_runner_writes(const std::string& live_dir, const std::string& new_dir) {
  carry_lastargs(live_dir, new_dir);
  carry_place(live_dir, new_dir);
}

bool same_version(const std::string& a_dir, const std::string& b_dir) {
  const auto a = files_of(a_dir), b = files_of(b_dir);
  if (a.size() != b.size()) return false;
  // Sizes first, then the bytes of the smallest files first: a change to a
  // title or a setting is told from the small files, never reading the
  // large ones.
  std::vector<std::pair<uintmax_t, std::string>> order;
  for (const auto& [name, path] : a) {
    const auto other = b.find(name);
    if (other == b.end()) return false;
    std::error_code ea, eb;
    const uintmax_t size = fs::file_size(path, ea);
    if (ea || size != fs::file_size(other->second, eb) || eb) return false;
    order.emplace_back(size, name);
  }
  std::sort(order.begin(), order.end());
  for (const auto& [size, name] : order)
    if (!same_bytes(name, a.at(name), b.at(name))) return false;
  return true;
}

}  // namespace qv
