// DOS drives and paths over POSIX: resolution, current directories, creation.
#include "platform/dos_fs.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/split.h"

namespace qv {
namespace {

bool is_directory(const std::string& host) {
  struct stat st;
  return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& host) {
  struct stat st;
  return ::lstat(host.c_str(), &st) == 0;
}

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

std::string canonical(const std::string& path) {
  char buf[PATH_MAX];
  if (::realpath(path.c_str(), buf)) return buf;
  return path;
}

// The entry of host directory `dir` that the DOS name `dos` denotes: the
// exact name when it exists, else the first entry equal without regard to case.
std::optional<std::string> match_entry(const std::string& dir, const std::string& dos) {
  // The name as written, in lower case (how new names are made) and in
  // upper case cover nearly every lookup without a directory scan.
  // Each spelling is tried once: a name written in lower case is not
  // looked up again as its lower case.
  const std::string spellings[] = {cp437::to_utf8(dos), cp437::to_utf8(ascii_lower(dos)),
                                   cp437::to_utf8(ascii_upper(dos))};
  for (size_t i = 0; i < 3; ++i) {
    const std::string& guess = spellings[i];
    if ((i > 0 && guess == spellings[0]) || (i > 1 && guess == spellings[1])) continue;
    if (exists(dir + "/" + guess)) return guess;
  }
  DIR* d = ::opendir(dir.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (ascii_iequals(dos, cp437::from_utf8(name)) && (!found || name < *found)) found = name;
  }
  ::closedir(d);
  return found;
}

struct DosPath {
  std::optional<char> drive;
  bool absolute = false;
  std::vector<std::string> parts;
};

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
  drives.try_emplace('C', std::string(1, '/'));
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
    if (entry[2] != '/')
      return refuse("drive entry " + quoted + " names a relative host path (want X=/path)");
    if (!map.emplace(letter, std::string(entry.substr(2))).second)
      return refuse("drive entry " + quoted + " gives drive " + letter + " a second time");
  }
  return map;
}

bool DosFs::drive_exists(char letter) const {
  auto it = drives_.find(ascii_upper(letter));
  return it != drives_.end() && is_directory(it->second.root);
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
  std::string out = d.root == "/" ? "" : d.root;
  for (const auto& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

std::string DosFs::host_cwd() const {
  const Drive& d = drives_.at(current_);
  return host_path(d, d.cwd);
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
    auto entry = match_entry(dir, part);
    if (!entry) {
      if (!last || !is_directory(d.root)) return std::nullopt;
      // A new name: lower case, in the host's encoding.
      r.parts.push_back(cp437::to_utf8(ascii_lower(part)));
      r.last_exists = false;
      return r;
    }
    found = true;
    r.parts.push_back(*entry);
    if (!last && !is_directory(host_path(d, r.parts))) return std::nullopt;
  }
  if (!found && !is_directory(d.root)) return std::nullopt;
  return r;
}

bool DosFs::change_dir(std::string_view path) {
  if (!is_dir(path)) return false;
  auto r = resolve(path);
  drives_.at(r->letter).cwd = r->parts;
  return true;
}

bool DosFs::is_dir(std::string_view path) const {
  auto r = resolve(path);
  if (!r || !r->last_exists) return false;
  const std::string host = host_path(drives_.at(r->letter), r->parts);
  return is_directory(host) && ::access(host.c_str(), X_OK) == 0;
}

bool DosFs::make_dir(std::string_view path) {
  auto r = resolve(path);
  if (!r || r->last_exists || r->parts.empty()) return false;
  return ::mkdir(host_path(drives_.at(r->letter), r->parts).c_str(), 0777) == 0;
}

std::optional<std::string> DosFs::find(std::string_view path) const {
  auto r = resolve(path);
  if (!r || !r->last_exists) return std::nullopt;
  return host_path(drives_.at(r->letter), r->parts);
}

std::optional<std::string> DosFs::place(std::string_view path) const {
  auto r = resolve(path);
  if (!r || r->parts.empty()) return std::nullopt;
  const std::string host = host_path(drives_.at(r->letter), r->parts);
  if (r->last_exists && is_directory(host)) return std::nullopt;
  return host;
}

}  // namespace qv
