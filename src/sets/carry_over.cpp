// Carrying LASTARGS and the user's place over to a new version, and telling
// two versions apart.
#include "sets/carry_over.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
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

using ItemKey = std::pair<std::string, std::string>;  // menu and item number, as stored

ItemKey key_of(const ItemTable& t, uint32_t recno) {
  return {std::string(field_bytes(t, recno, *t.menu)), std::string(field_bytes(t, recno, *t.item))};
}

void carry_lastargs(const std::string& live_dir, const std::string& new_dir) {
  const auto live = read_items(live_dir);
  auto fresh = read_items(new_dir);
  if (!live || !fresh) return;
  std::map<ItemKey, std::string> typed;
  for (uint32_t r = 0; r < records_in(*live); ++r)
    typed[key_of(*live, r)] = std::string(field_bytes(*live, r, *live->args));
  bool changed = false;
  for (uint32_t r = 0; r < records_in(*fresh); ++r) {
    const auto it = typed.find(key_of(*fresh, r));
    if (it == typed.end()) continue;
    std::string value = it->second;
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

// A table's bytes 1 to 3 are the date it was last written.
bool same_bytes(const std::string& name, std::string a, std::string b) {
  if (name.size() > 4 && name.ends_with(".dbf") && a.size() > 4 && b.size() > 4) {
    a.replace(1, 3, "...");
    b.replace(1, 3, "...");
  }
  return a == b;
}

}  // namespace

void carry_runner_writes(const std::string& live_dir, const std::string& new_dir) {
  carry_lastargs(live_dir, new_dir);
  carry_place(live_dir, new_dir);
}

bool same_version(const std::string& a_dir, const std::string& b_dir) {
  const auto a = files_of(a_dir), b = files_of(b_dir);
  if (a.size() != b.size()) return false;
  for (const auto& [name, path] : a) {
    const auto other = b.find(name);
    if (other == b.end()) return false;
    const auto x = read_whole_file(path), y = read_whole_file(other->second);
    if (!x || !y || !same_bytes(name, *x, *y)) return false;
  }
  return true;
}

}  // namespace qv
