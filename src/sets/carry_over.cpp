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

// An item table read a piece of records at a time: only its header and
// one piece are held, so a table of any size is walked in little memory.
struct ItemTable {
  std::string path;
  dbf::Header header;
  const dbf::Field* menu = nullptr;
  const dbf::Field* item = nullptr;
  const dbf::Field* args = nullptr;
  uint32_t records = 0;  // whole records in the file, at most the header's count
};

std::optional<ItemTable> read_items(const std::string& dir) {
  const auto host = find_in_dir(dir, "vrx.dbf");
  if (!host) return std::nullopt;
  std::ifstream in(*host, std::ios::binary);
  std::error_code ec;
  const uintmax_t size = fs::file_size(*host, ec);
  std::string head(32, '\0');
  if (ec || !in.read(head.data(), 32)) return std::nullopt;
  const size_t length = static_cast<uint8_t>(head[8]) | static_cast<uint8_t>(head[9]) << 8;
  if (length > 32) {
    head.resize(std::min<uintmax_t>(length, size));
    in.read(head.data() + 32, static_cast<std::streamsize>(head.size() - 32));
    if (!in) return std::nullopt;
  }
  ItemTable t;
  t.path = *host;
  try {
    t.header = dbf::parse_header(head, size);
  } catch (...) {
    return std::nullopt;  // damaged: nothing can be carried from it
  }
  t.menu = t.header.find("MENUNUMBER");
  t.item = t.header.find("ITEMNUMBER");
  t.args = t.header.find("LASTARGS");
  if (!t.menu || !t.item || !t.args || t.header.record_length == 0) return std::nullopt;
  const uintmax_t room =
      size > t.header.header_length ? (size - t.header.header_length) / t.header.record_length : 0;
  t.records = static_cast<uint32_t>(std::min<uintmax_t>(room, t.header.record_count));
  return t;
}

// Calls `each(recno, record, bytes)` for every record from 0, a piece at a
// time; `each` may change the record's bytes and says so, and with
// `write_back` a piece it changed is written back in place.
template <typename Each>
bool walk(const ItemTable& t, std::fstream& file, bool write_back, Each each) {
  constexpr uint32_t kPiece = 4096;
  const size_t length = t.header.record_length;
  std::string piece;
  for (uint32_t first = 0; first < t.records; first += kPiece) {
    const uint32_t n = std::min(kPiece, t.records - first);
    const auto at = static_cast<std::streamoff>(t.header.header_length + size_t{first} * length);
    piece.resize(size_t{n} * length);
    file.seekg(at);
    if (!file.read(piece.data(), static_cast<std::streamsize>(piece.size()))) return false;
    bool changed = false;
    for (uint32_t i = 0; i < n; ++i) {
      std::string_view record(piece.data() + size_t{i} * length, length);
      if (each(first + i, record, piece.data() + size_t{i} * length)) changed = true;
    }
    if (changed && write_back) {
      file.seekp(at);
      if (!file.write(piece.data(), static_cast<std::streamsize>(piece.size())))
        throw std::runtime_error("cannot write " + t.path);
    }
  }
  return true;
}

std::string_view field_in(std::string_view record, const dbf::Field& f) {
  return record.substr(f.offset, f.width);
}

// The typed arguments of the live table by each record's menu and item
// number as stored (of two with the same numbers, the later), in a table of
// open slots over the keys alone; each distinct LASTARGS text is held once.
class LiveRecords {
 public:
  bool read(const ItemTable& live) {
    std::fstream file(live.path, std::ios::in | std::ios::binary);
    key_width_ = size_t{live.menu->width} + live.item->width;
    keys_.reserve(size_t{live.records} * key_width_);
    args_.reserve(live.records);
    std::map<std::string, uint32_t, std::less<>> distinct;
    if (!walk(live, file, false, [&](uint32_t, std::string_view record, char*) {
          keys_.append(field_in(record, *live.menu)).append(field_in(record, *live.item));
          const std::string_view typed = field_in(record, *live.args);
          auto it = distinct.find(typed);
          if (it == distinct.end()) {
            it = distinct.emplace(std::string(typed), static_cast<uint32_t>(texts_.size())).first;
            texts_.emplace_back(typed);
          }
          args_.push_back(it->second);
          return false;
        }))
      return false;
    size_t room = 16;
    while (room < args_.size() * 2) room *= 2;
    slots_.assign(room, kEmpty);
    for (uint32_t r = 0; r < args_.size(); ++r) slots_[slot_of(key(r))] = r;
    return true;
  }

  // The live LASTARGS of the key, or nullptr.
  const std::string* find(std::string_view key) const {
    const uint32_t r = slots_[slot_of(key)];
    return r == kEmpty ? nullptr : &texts_[args_[r]];
  }
  size_t key_width() const { return key_width_; }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  std::string_view key(uint32_t r) const {
    return std::string_view(keys_).substr(size_t{r} * key_width_, key_width_);
  }
  // The slot that holds `k`, or the empty one where it would go.
  size_t slot_of(std::string_view k) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = std::hash<std::string_view>{}(k)&mask;; i = (i + 1) & mask)
      if (slots_[i] == kEmpty || key(slots_[i]) == k) return i;
  }

  size_t key_width_ = 0;
  std::string keys_;
  std::vector<uint32_t> args_;  // each live record's text, by its place in texts_
  std::vector<std::string> texts_;
  std::vector<uint32_t> slots_;
};

void carry_lastargs(const std::string& live_dir, const std::string& new_dir) {
  const auto live = read_items(live_dir);
  const auto fresh = read_items(new_dir);
  if (!live || !fresh) return;
  LiveRecords typed;
  if (!typed.read(*live)) return;  // cut short while read: nothing is carried
  std::fstream file(fresh->path, std::ios::in | std::ios::out | std::ios::binary);
  if (!file) throw std::runtime_error("cannot write " + fresh->path);
  std::string key, value;
  const bool whole = walk(*fresh, file, true, [&](uint32_t, std::string_view record, char* bytes) {
    key.assign(field_in(record, *fresh->menu)).append(field_in(record, *fresh->item));
    if (key.size() != typed.key_width()) return false;
    const std::string* from = typed.find(key);
    if (!from) return false;
    value.assign(*from);
    value.resize(fresh->args->width, ' ');
    if (field_in(record, *fresh->args) == value) return false;
    std::memcpy(bytes + fresh->args->offset, value.data(), value.size());
    return true;
  });
  file.flush();
  if (!whole || !file) throw std::runtime_error("cannot write " + fresh->path);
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
