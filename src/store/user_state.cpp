// The state file of each user: read with its checks, written atomically.
#include "store/user_state.h"

#include <algorithm>
#include <cstdio>

#include "formats/memvar.h"
#include "formats/number_text.h"
#include "platform/host_entries.h"
#include "platform/host_file.h"
#include "platform/user_dirs.h"

namespace qv {
namespace {

// Keeps a user's menu position and the arguments last typed for each item in one private file of
// memory-variable records. load() fills position_ and args_ only after the whole file has passed
// its checks, and save() encodes both and swaps the new file in by renaming. remember() and
// args_for() touch only the map in memory, so remembered arguments last beyond the run only if
// save() follows. A fingerprint of prompt and command ties the arguments to the item as it was
// when they were typed.
constexpr size_t kMaxStateFile = 1 << 20;

// The colon keeps the two numbers apart, so menu 1 item 12 and menu 11 item 2 get different keys.
// Keys are stored in the file, so a new format would orphan the saved entries.
std::string item_key(double menu, double item) {
  return number_digits(menu, 0) + ":" + number_digits(item, 1);
}

std::string fingerprint(std::string_view prompt, std::string_view command) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a over prompt, NUL, command
  const auto feed = [&](std::string_view s) {
    for (char c : s) {
      // Without the cast, a char above 127 would be sign-extended where char is signed, and the
      // hash would differ between platforms.
      h ^= static_cast<unsigned char>(c);
      h *= 1099511628211ull;
    }
  };
  feed(prompt);
  // The length is given because a plain "\0" literal would make an empty view. The separator makes
  // "ab" with "c" hash other bytes than "a" with "bc".
  feed(std::string_view("\0", 1));
  feed(command);
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

using memvar::number_record;
using memvar::text_record;

// One ARGSn value split into its three parts.
bool split_args(const std::string& v, std::string* key, std::string* fp, std::string* args) {
  const size_t a = v.find('\0');
  if (a == std::string::npos) return false;
  // Only the first two NULs separate, so the arguments may hold more. In "k\0f\0x y" they stand at
  // 1 and 3, and the arguments start at 4.
  const size_t b = v.find('\0', a + 1);
  if (b == std::string::npos) return false;
  *key = v.substr(0, a);
  *fp = v.substr(a + 1, b - a - 1);
  *args = v.substr(b + 1);
  return true;
}

}  // namespace

std::string UserState::file_name_for(std::string_view dir) {
  std::string name;
  for (char c : dir) {
    if (c == '%' || host::kept_out_of_names(c)) {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
      name += escaped;
    } else {
      name.push_back(c);
    }
  }
  name += ".dat";
  if (name.size() > 255) {  // longer than a file name may be: its fingerprint
    name = "long-" + fingerprint(dir, "") + ".dat";
  }
  return name;
}

bool UserState::load() {
  position_.reset();
  args_.clear();
  const auto bytes = read_private_file(path_, uid_, kMaxStateFile);
  if (!bytes || bytes->empty() || bytes->back() != '\x1a') return false;
  const memvar::Decoded d = memvar::decode(*bytes);
  if (d.cut_short) return false;
  UserPosition p;
  int seen = 0;
  std::map<std::string, Remembered> args;
  for (const memvar::Record& r : d.records) {
    const bool num = r.type == memvar::Type::kNumeric;
    const bool chr = r.type == memvar::Type::kCharacter;
    if (r.name == "XCURRMENU" && num) {
      p.menu = r.number;
      seen |= 1;
    } else if (r.name == "XCURRITEM" && num) {
      p.item = r.number;
      seen |= 2;
    } else if (r.name == "XMENUHIST" && chr) {
      p.menu_hist = r.text;
      seen |= 4;
    } else if (r.name == "XITEMHIST" && chr) {
      p.item_hist = r.text;
      seen |= 8;
    } else if (r.name.rfind("ARGS", 0) == 0 && chr) {
      std::string key, fp, typed;
      if (!split_args(r.text, &key, &fp, &typed)) return false;
      args[key] = {fp, typed};
    } else {
      return false;  // not a state file of ours
    }
  }
  if (seen != 15) return false;
  position_ = std::move(p);
  args_ = std::move(args);
  return true;
}

bool UserState::save() const {
  std::vector<memvar::Record> records;
  int n = 0;
  for (const auto& [key, r] : args_) {
    std::string v = key;
    v.push_back('\0');
    v += r.fingerprint;
    v.push_back('\0');
    v += r.args;
    records.push_back(text_record("ARGS" + std::to_string(++n), std::move(v)));
  }
  const UserPosition p = position_.value_or(UserPosition{});
  records.push_back(number_record("XCURRITEM", p.item));
  records.push_back(number_record("XCURRMENU", p.menu));
  records.push_back(text_record("XITEMHIST", p.item_hist));
  records.push_back(text_record("XMENUHIST", p.menu_hist));
  std::sort(records.begin(), records.end(),
            [](const memvar::Record& a, const memvar::Record& b) { return a.name < b.name; });
  const std::string bytes = memvar::encode(records);

  const size_t slash = path_.rfind('/');
  std::string error;
  if (slash == std::string::npos || !make_private_dir(path_.substr(0, slash), uid_, &error))
    return false;
  return write_replacing(path_, bytes, 0600) == WriteResult::kWritten;
}

std::optional<std::string> UserState::args_for(double menu, double item, std::string_view prompt,
                                               std::string_view command) const {
  const auto it = args_.find(item_key(menu, item));
  // A changed prompt or command makes the entry unusable, but it stays in the map until remember()
  // overwrites it.
  if (it == args_.end() || it->second.fingerprint != fingerprint(prompt, command))
    return std::nullopt;
  return it->second.args;
}

void UserState::remember(double menu, double item, std::string_view prompt,
                         std::string_view command, std::string_view args) {
  args_[item_key(menu, item)] = {fingerprint(prompt, command), std::string(args)};
}

}  // namespace qv
