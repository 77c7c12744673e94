// DOS drives and paths over the host's directories: resolution, current
// directories, creation.
#include "platform/dos_fs.h"

#include <algorithm>
#include <cstdint>

#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/host_paths.h"
#include "platform/split.h"

namespace qv {
namespace {

using host::is_directory;

// Host components of an absolute host path, "." and ".." folded.
std::vector<std::string> split_host(const std::string& path) {
  std::vector<std::string> parts;
  for (std::string_view part : split(path, "/")) {
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.emplace_back(part);
    }
  }
  return parts;
}

using host::canonical;

// The spellings of a DOS name tried in turn: as written, in lower case (how
// new names are made) and in upper case, each once.
std::vector<std::string> spellings_of(const std::string& dos) {
  std::vector<std::string> out;
  for (const std::string& s :
       {cp437::to_utf8(dos), cp437::to_utf8(cp437::lower(dos)), cp437::to_utf8(cp437::upper(dos))})
    if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
  return out;
}

// The entry of a directory, whose entries sorted by name are `entries`,
// that the DOS name `dos` denotes: a spelling of it that is there, else the
// first name equal without regard to case (of the ASCII letters and of the
// code page's letters that have both cases).
template <typename Entry>
const Entry* pick_entry(const std::vector<Entry>& entries,
                        const std::vector<std::string>& spellings, const std::string& dos) {
  for (const std::string& guess : spellings) {
    const auto at =
        std::lower_bound(entries.begin(), entries.end(), guess,
                         [](const Entry& e, const std::string& n) { return e.name < n; });
    if (at != entries.end() && at->name == guess) return &*at;
  }
  for (const Entry& e : entries)
    if (cp437::iequals(dos, cp437::from_utf8(e.name))) return &e;
  return nullptr;
}

struct DosPath {
  std::optional<char> drive;
  bool absolute = false;
  std::vector<std::string> parts;
};

// "D:MENUS\A.TXT" gives drive D, not absolute, with parts MENUS and A.TXT, so resolve() starts
// from D's own current directory. Empty parts are dropped, which makes doubled and trailing
// separators harmless; "." and ".." are kept for resolve() to fold.
DosPath parse_dos_path(std::string_view path) {
  DosPath p;
  if (path.size() >= 2 && path[1] == ':') {
    p.drive = ascii_upper(path[0]);
    path.remove_prefix(2);
  }
  if (!path.empty() && (path[0] == '\\' || path[0] == '/')) p.absolute = true;
  for (std::string_view part : split(path, "\\/"))
    if (!part.empty()) p.parts.emplace_back(part);
  return p;
}

}  // namespace

DosFs::DosFs(DriveMap drives, const std::string& host_start_dir) {
  for (auto& [letter, root] : host::native_drives()) drives.try_emplace(letter, std::move(root));
  for (auto& [letter, root] : drives) {
    Drive d;
    d.root = canonical(root);
    drives_[ascii_upper(letter)] = d;
  }
  // The start directory lies on the drive with the longest host directory
  // that holds it.
  const auto start = split_host(canonical(host_start_dir));
  size_t best = 0;
  std::optional<char> best_drive;
  for (auto& [letter, d] : drives_) {
    const auto root = split_host(d.root);
    if (root.size() > start.size()) continue;
    if (!std::equal(root.begin(), root.end(), start.begin())) continue;
    if (!best_drive || root.size() > best) {
      best = root.size();
      best_drive = letter;
    }
  }
  if (best_drive) {
    start_on_drive_ = true;
    current_ = *best_drive;
    drives_[current_].cwd.assign(start.begin() + static_cast<long>(best), start.end());
  }
}

std::optional<DosFs::DriveMap> DosFs::parse_drives(std::string_view spec, std::string* error) {
  DriveMap map;
  if (spec.empty()) return map;
  const auto refuse = [error](std::string why) {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  for (const char c : spec)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      return refuse("a control character in the drive map");
  for (std::string_view entry : split(spec, ";")) {
    if (entry.empty()) return refuse("an empty drive entry (two ';' together, or one at an end)");
    std::string quoted(1, '"');
    quoted.append(entry).push_back('"');
    const char letter = ascii_upper(entry[0]);
    if (entry.size() < 3 || entry[1] != '=' || letter < 'A' || letter > 'Z')
      return refuse("malformed drive entry " + quoted + " (want X=/path)");
    if (!host::is_absolute(entry.substr(2)))
      return refuse("drive entry " + quoted + " names a relative host path (want X=/path)");
    if (!map.emplace(letter, std::string(entry.substr(2))).second)
      return refuse("drive entry " + quoted + " gives drive " + letter + " a second time");
  }
  return map;
}

bool DosFs::root_exists(const Drive& d) { return d.root == "/" || is_directory(d.root); }

bool DosFs::is_dir_entry(const std::string& host, host::EntryKind kind) {
  if (kind == host::EntryKind::kDirectory) return true;
  return kind == host::EntryKind::kUnknown && is_directory(host);
}

bool DosFs::drive_exists(char letter) const {
  auto it = drives_.find(ascii_upper(letter));
  return it != drives_.end() && root_exists(it->second);
}

bool DosFs::set_current_drive(char letter) {
  letter = ascii_upper(letter);
  if (!drive_exists(letter)) return false;
  current_ = letter;
  return true;
}

std::optional<std::string> DosFs::current_dir(char letter) const {
  if (!drive_exists(letter)) return std::nullopt;
  const Drive& d = drives_.at(ascii_upper(letter));
  std::string out;
  for (const auto& part : d.cwd) {
    if (!out.empty()) out += '\\';
    out += cp437::from_utf8(part);
  }
  return out;
}

std::string DosFs::host_path(const Drive& d, const std::vector<std::string>& parts) {
  // A root ending in "/" ("/", or a Windows drive's "C:/") is itself only
  // with nothing below it.
  if (parts.empty()) return d.root;
  std::string out = d.root;
  if (!out.empty() && out.back() == '/') out.pop_back();
  for (const auto& p : parts) out += "/" + p;
  return out;
}

std::string DosFs::host_cwd() const {
  const Drive& d = drives_.at(current_);
  return host_path(d, d.cwd);
}

const DosFs::Listing* DosFs::kept_listing(const std::string& dir,
                                          std::optional<host::DirStamp>* stamp) const {
  const auto kept = listings_.find(dir);
  if (kept == listings_.end()) return nullptr;
  *stamp = host::dir_stamp(dir);
  if (*stamp && (*stamp)->same_as(kept->second.stamp)) return &kept->second;
  listings_.erase(kept);
  return nullptr;
}

bool DosFs::settled(const std::string& dir, const host::DirStamp& stamp) const {
  // An entry made, removed or renamed moves the modification time.
  const int64_t settles_at = stamp.modified_ns + host::kSettleNs;
  if (settles_at > host::wall_clock_ns()) {
    unsettled_until_[dir] = settles_at;
    return false;
  }
  auto [fine, asked] = fine_devices_.try_emplace(stamp.device, false);
  if (asked) fine->second = host::fine_times(dir);
  if (!fine->second) unsettled_until_[dir] = INT64_MAX;
  return fine->second;
}

bool DosFs::may_have_settled(const std::string& dir) const {
  const auto until = unsettled_until_.find(dir);
  if (until == unsettled_until_.end()) return true;
  if (until->second > host::wall_clock_ns()) return false;
  unsettled_until_.erase(until);
  return true;
}

std::optional<DosFs::Listing> DosFs::read_listing(const std::string& dir,
                                                  std::optional<host::DirStamp> before) const {
  // The stamp is taken before the reading: a change made meanwhile moves
  // the directory's time away from it (a settled directory's time moves on
  // any change), so the listing is read again next time.
  if (!before) before = host::dir_stamp(dir);
  Listing listing;
  if (!host::list_directory(dir, [&](const std::string& name, host::EntryKind kind) {
        listing.entries.push_back({name, kind});
      }))
    return std::nullopt;
  std::sort(listing.entries.begin(), listing.entries.end());
  if (before && settled(dir, *before)) {
    listing.stamp = *before;
    listings_[dir] = listing;
  }
  return listing;
}

DosFs::Found DosFs::match_entry(const std::string& dir, const std::string& dos) const {
  const auto spellings = spellings_of(dos);
  const auto from = [&](const Listing& listing) {
    const Entry* e = pick_entry(listing.entries, spellings, dos);
    return e ? Found{e->name, true, e->kind} : Found{std::nullopt, true};
  };
  const auto probe = [&](const std::string& guess) -> std::optional<Found> {
    host::EntryKind kind = host::EntryKind::kUnknown;
    if (auto entry = host::entry_name(dir, guess, &kind)) return Found{entry, false, kind};
    return std::nullopt;
  };
  std::optional<host::DirStamp> stamp;
  if (const Listing* kept = kept_listing(dir, &stamp)) return from(*kept);
  // A name written as new names are made, in lower case, is most likely
  // there as written: one look.
  const bool as_made = spellings[0] == cp437::to_utf8(cp437::lower(dos));
  if (as_made)
    if (auto found = probe(spellings[0])) return *found;
  // A settled directory is read whole at the first name not found so: its
  // names, in whatever case they are written, are matched from the one
  // listing from then on.
  if (may_have_settled(dir)) {
    if (!stamp) stamp = host::dir_stamp(dir);
    if (stamp && settled(dir, *stamp))
      if (auto listing = read_listing(dir, stamp)) return from(*listing);
  }
  // Elsewhere nearly every name is found in one of its spellings without a
  // scan.
  for (size_t i = as_made ? 1 : 0; i < spellings.size(); ++i)
    if (auto found = probe(spellings[i])) return *found;
  if (auto listing = read_listing(dir, std::nullopt)) return from(*listing);
  return {};
}

std::optional<DosFs::Resolved> DosFs::resolve(std::string_view path) const {
  if (path.empty()) return std::nullopt;
  DosPath p = parse_dos_path(path);
  const char letter = p.drive.value_or(current_);
  const auto drive = drives_.find(letter);
  if (drive == drives_.end()) return std::nullopt;
  const Drive& d = drive->second;
  // The drive's directory is looked at only where nothing was found below
  // it: an entry found there shows that it is one.
  bool found = false;
  Resolved r{letter, p.absolute ? std::vector<std::string>{} : d.cwd, true};
  for (size_t i = 0; i < p.parts.size(); ++i) {
    const std::string& part = p.parts[i];
    const bool last = i + 1 == p.parts.size();
    if (part == ".") continue;
    if (part == "..") {
      if (!r.parts.empty()) r.parts.pop_back();
      continue;
    }
    const std::string dir = host_path(d, r.parts);
    auto [entry, dir_read, kind] = match_entry(dir, part);
    if (!entry) {
      // A directory just read lies on the drive, which therefore is one.
      if (!last || (!dir_read && !root_exists(d))) return std::nullopt;
      // A new name: lower case, in the host's encoding.
      r.parts.push_back(cp437::to_utf8(ascii_lower(part)));
      r.last_exists = false;
      r.last_kind = host::EntryKind::kUnknown;
      return r;
    }
    found = true;
    r.parts.push_back(*entry);
    r.last_kind = kind;
    if (!last && !is_dir_entry(host_path(d, r.parts), kind)) return std::nullopt;
  }
  if (!found && !root_exists(d)) return std::nullopt;
  return r;
}

// `path` resolved, when it names a directory that may be entered.
std::optional<DosFs::Resolved> DosFs::resolve_dir(std::string_view path) const {
  auto r = resolve(path);
  if (!r || !r->last_exists) return std::nullopt;
  const std::string host = host_path(drives_.at(r->letter), r->parts);
  if (!is_dir_entry(host, r->last_kind) || !host::searchable(host)) return std::nullopt;
  return r;
}

bool DosFs::change_dir(std::string_view path) {
  auto r = resolve_dir(path);
  if (!r) return false;
  drives_.at(r->letter).cwd = r->parts;
  return true;
}

bool DosFs::is_dir(std::string_view path) const { return resolve_dir(path).has_value(); }

bool DosFs::make_dir(std::string_view path) {
  auto r = resolve(path);
  if (!r || r->last_exists || r->parts.empty()) return false;
  return host::make_directory(host_path(drives_.at(r->letter), r->parts));
}

std::optional<std::string> DosFs::find(std::string_view path) const {
  auto r = resolve(path);
  if (!r || !r->last_exists) return std::nullopt;
  return host_path(drives_.at(r->letter), r->parts);
}

std::optional<std::string> DosFs::find_file(std::string_view path) const {
  auto r = resolve(path);
  if (!r || !r->last_exists) return std::nullopt;
  std::string host = host_path(drives_.at(r->letter), r->parts);
  const bool file = r->last_kind == host::EntryKind::kFile ||
                    (r->last_kind == host::EntryKind::kUnknown && host::is_regular_file(host));
  if (!file) return std::nullopt;
  return host;
}

std::optional<std::string> DosFs::place(std::string_view path) const {
  auto r = resolve(path);
  if (!r || r->parts.empty()) return std::nullopt;
  const std::string host = host_path(drives_.at(r->letter), r->parts);
  if (r->last_exists && is_dir_entry(host, r->last_kind)) return std::nullopt;
  return host;
}

}  // namespace qv
