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
#include "platform/file_io.h"
#include "platform/host_file.h"
#include "sets/live_version.h"
#include "sets/set_tables.h"

namespace qv {
namespace fs = std::filesystem;
namespace {

// An item table opened for a walk in record order: its header and the
// three fields carried over, read a piece of the file at a time.
struct ItemTable {
  std::string host;
  FileWindow file;
  dbf::Header header;
  dbf::Field menu, item, args;

  uint32_t records() const {
    const uint64_t size = file.size();
    const uint64_t room =
        size > header.header_length ? (size - header.header_length) / header.record_length : 0;
    return static_cast<uint32_t>(std::min<uint64_t>(room, header.record_count));
  }
  uint64_t offset(uint32_t recno) const {
    return header.header_length + uint64_t{recno} * header.record_length;
  }
};

std::optional<ItemTable> open_items(const std::string& dir) {
  const auto host = find_in_dir(dir, "vrx.dbf");
  if (!host) return std::nullopt;
  std::ifstream in(*host, std::ios::binary);
  if (!in) return std::nullopt;
  ItemTable t{*host, FileWindow(std::move(in)), {}, {}, {}, {}};
  try {
    const std::string prefix(t.file.at(0, 32));
    const dbf::Header p = dbf::parse_prefix(prefix, t.file.size());
    const std::string head(t.file.at(0, p.header_length));
    t.header = dbf::parse_header(head, t.file.size());
  } catch (...) {
    return std::nullopt;  // damaged: nothing can be carried from it
  }
  const dbf::Field *menu = t.header.find("MENUNUMBER"), *item = t.header.find("ITEMNUMBER"),
                   *args = t.header.find("LASTARGS");
  if (!menu || !item || !args || t.header.record_length == 0) return std::nullopt;
  t.menu = *menu;
  t.item = *item;
  t.args = *args;
  return t;
}

std::string_view field_of(std::string_view record, const dbf::Field& f) {
  if (f.offset + f.width > record.size()) return {};
  return record.substr(f.offset, f.width);
}

// The LASTARGS of each menu and item number of the live table (of two
// records with the same numbers, the later), keys and texts held packed and
// blank texts not at all, found through a table of open slots.
class LiveArgs {
 public:
  explicit LiveArgs(ItemTable& live)
      : menu_width_(live.menu.width), item_width_(live.item.width), args_width_(live.args.width) {
    const uint32_t n = live.records();
    keys_.reserve(size_t{n} * key_width());
    texts_.reserve(n);
    for (uint32_t r = 0; r < n; ++r) {
      const std::string_view record = live.file.at(live.offset(r), live.header.record_length);
      keys_ += field_of(record, live.menu);
      keys_ += field_of(record, live.item);
      keys_.resize(size_t{r + 1} * key_width(), '\0');
      const std::string_view args = field_of(record, live.args);
      if (args.find_first_not_of(' ') == std::string_view::npos) {
        texts_.push_back(0);
      } else {
        const size_t at = pool_.size();
        pool_ += args;
        pool_.resize(at + args_width_, ' ');
        texts_.push_back(static_cast<uint32_t>(pool_.size() / args_width_));
      }
    }
    size_t room = 16;
    while (room < size_t{n} * 2) room *= 2;
    slots_.assign(room, kEmpty);
    for (uint32_t r = 0; r < n; ++r) slots_[slot_of(key(r))] = r;
  }

  // The live LASTARGS of `menu` and `item` in the fresh table, or nullopt
  // when the live table has no such item.
  std::optional<std::string_view> find(std::string_view menu, std::string_view item) const {
    if (menu.size() != menu_width_ || item.size() != item_width_) return std::nullopt;
    std::string k(menu);
    k += item;
    const uint32_t r = slots_[slot_of(k)];
    if (r == kEmpty) return std::nullopt;
    if (texts_[r] == 0) return std::string_view{};
    return std::string_view(pool_).substr(size_t{texts_[r] - 1} * args_width_, args_width_);
  }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  size_t key_width() const { return size_t{menu_width_} + item_width_; }
  std::string_view key(uint32_t r) const {
    return std::string_view(keys_).substr(size_t{r} * key_width(), key_width());
  }

  // The slot that holds `k`, or the empty one where it would go.
  size_t slot_of(std::string_view k) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = std::hash<std::string_view>{}(k)&mask;; i = (i + 1) & mask)
      if (slots_[i] == kEmpty || key(slots_[i]) == k) return i;
  }

  size_t menu_width_, item_width_, args_width_;
  std::string keys_, pool_;
  std::vector<uint32_t> texts_;  // per record: its text in pool_ from 1; 0: blanks
  std::vector<uint32_t> slots_;
};

// Puts the live LASTARGS into the new version's item table, in place: the
// new version is seen by nobody until it is published.
void carry_lastargs(const std::string& live_dir, const std::string& new_dir) {
  auto live = open_items(live_dir);
  auto fresh = open_items(new_dir);
  if (!live || !fresh) return;
  const LiveArgs typed(*live);
  std::optional<HostFile> out;
  std::string value;
  const uint32_t n = fresh->records();
  const size_t length = fresh->header.record_length;
  const uint32_t per_piece = static_cast<uint32_t>(std::max<size_t>(1, (1u << 20) / length));
  for (uint32_t first = 0; first < n; first += per_piece) {
    const uint32_t count = std::min(per_piece, n - first);
    std::string piece(fresh->file.at(fresh->offset(first), size_t{count} * length));
    bool changed = false;
    for (uint32_t i = 0; i < count && (i + 1) * length <= piece.size(); ++i) {
      const std::string_view record = std::string_view(piece).substr(i * length, length);
      const auto from = typed.find(field_of(record, fresh->menu), field_of(record, fresh->item));
      if (!from) continue;
      value.assign(*from);
      value.resize(fresh->args.width, ' ');
      const size_t at = i * length + fresh->args.offset;
      if (piece.compare(at, value.size(), value) == 0) continue;
      piece.replace(at, value.size(), value);
      changed = true;
    }
    if (!changed) continue;
    if (!out) out = HostFile::open(fresh->host, HostFile::Mode::kReadWrite);
    if (!out || !out->write_at(fresh->offset(first), piece))
      throw std::runtime_error("cannot write " + fresh->host);
  }
  if (out && (!out->flush_data() || !out->close()))
    throw std::runtime_error("cannot write " + fresh->host);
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
