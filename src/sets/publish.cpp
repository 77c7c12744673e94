// The publish lock, the build beside the live version and the two ways of
// putting it in place, the kept versions and the rollback.
#include "sets/publish.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>

#include "engine/table_file.h"
#include "platform/ascii.h"
#include "platform/host_dirs.h"
#include "platform/host_file.h"
#include "sets/carry_over.h"
#include "sets/live_version.h"
#include "sets/set_tables.h"

namespace qv {
namespace fs = std::filesystem;
namespace {

struct SetPath {
  fs::path parent;   // the directory that holds the set
  std::string base;  // the set directory's own name
};

// A set name that is a symbolic link stands for the directory it points to:
// that is where versions are published, and the link is left as it is.
fs::path resolve_link(const std::string& set_dir) {
  fs::path p = fs::path(set_dir).lexically_normal();
  if (!p.has_filename()) p = p.parent_path();
  std::error_code ec;
  for (int hops = 0; hops < 8 && fs::is_symlink(p, ec); ++hops) {
    const fs::path to = fs::read_symlink(p, ec);
    if (ec) break;
    p = (to.is_absolute() ? to : p.parent_path() / to).lexically_normal();
  }
  return p;
}

SetPath split(const std::string& set_dir) {
  fs::path p = resolve_link(set_dir);
  if (!p.has_filename()) p = p.parent_path();  // a trailing slash
  SetPath s{p.parent_path(), p.filename().string()};
  if (s.parent.empty()) s.parent = ".";
  if (s.base.empty() || s.base == "." || s.base == "..")
    throw PublishFailed("cannot publish a set at \"" + set_dir + "\": it needs a directory name");
  return s;
}

std::string beside(const SetPath& s, const std::string& suffix) {
  return (s.parent / ("." + s.base + suffix)).string();
}

[[noreturn]] void host_failure(const std::string& what, const std::string& path, int err) {
  throw PublishFailed(what + " " + path + ": " + std::strerror(err));
}

void sync_or_throw(const std::string& path, bool directory) {
  if (!sync_path(path, directory))
    host_failure(errno == ENOENT ? "cannot open" : "cannot write", path, errno);
}

void sync_tree(const std::string& dir) {
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) sync_or_throw(e.path().string(), false);
  sync_or_throw(dir, true);
}

// Kept versions as (number, host path), ascending.
std::vector<std::pair<long, std::string>> versions(const SetPath& s) {
  std::vector<std::pair<long, std::string>> out;
  const std::string prefix = "." + s.base + ".v";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(s.parent, ec)) {
    const std::string name = e.path().filename().string();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string digits = name.substr(prefix.size());
    if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) continue;
    out.emplace_back(std::stol(digits), e.path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Versions being written by a publisher that is gone: only a lock holder
// writes one, and we hold the lock.
void remove_stale_new(const SetPath& s) {
  const std::string prefix = "." + s.base + ".new.";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(s.parent, ec)) {
    const std::string name = e.path().filename().string();
    if (name.compare(0, prefix.size(), prefix) == 0) fs::remove_all(e.path(), ec);
  }
}

// Old versions go once no runner holds their tables; the previous stays.
void prune(const SetPath& s) {
  auto kept = versions(s);
  if (kept.empty()) return;
  kept.pop_back();
  std::error_code ec;
  for (const auto& [number, path] : kept)
    if (!set_in_use(path)) fs::remove_all(path, ec);
}

std::string fresh_dir(const SetPath& s) {
  static std::atomic<unsigned> counter{0};
  for (;;) {
    std::string dir =
        beside(s, ".new." + std::to_string(process_id()) + "." + std::to_string(counter++));
    if (make_dir(dir)) return dir;
    if (errno != EEXIST) host_failure("cannot create", dir, errno);
  }
}

bool exists(const std::string& path) { return path_exists(path); }

// A new version takes the permissions (and, where allowed, the owner) of the
// version it replaces, the directory and each file of the same name, so
// that who may read or write the set stays as the administrator made it.
void keep_permissions(const std::string& old_dir, const std::string& new_dir) {
  std::error_code ec;
  if (!fs::is_directory(old_dir, ec)) return;
  copy_access(old_dir, new_dir);
  for (const auto& e : fs::directory_iterator(new_dir, ec)) {
    const fs::path old_file = fs::path(old_dir) / e.path().filename();
    if (fs::is_regular_file(old_file, ec)) copy_access(old_file.string(), e.path().string());
  }
}

void check_guard(const PublishLock& lock, const std::string& set_dir) {
  const SetPath a = split(lock.set_dir()), b = split(set_dir);
  if (a.base != b.base || fs::weakly_canonical(a.parent) != fs::weakly_canonical(b.parent))
    throw PublishFailed("the publish lock of " + lock.set_dir() + " does not guard " + set_dir);
}

// Moves the version now at `old_path` to the next version number.
void keep_version(const SetPath& s, const std::string& old_path) {
  const auto kept = versions(s);
  const long next = kept.empty() ? 1 : kept.back().first + 1;
  const std::string to = beside(s, ".v" + std::to_string(next));
  if (!rename_noreplace(old_path, to)) host_failure("cannot rename", old_path, errno);
}

// ---- the pointer path ----

// How long a version that stopped being live, or a version or pointer that
// nobody finished, is left alone: a runner or a publisher on another
// machine may be using it, and no lock here shows that.
constexpr long kGraceSeconds = 60;

// The two empty files the rename flags are probed with.
constexpr const char* kProbePrefix = ".vrx-probe.";

bool older_than_grace(const std::string& path) {
  const auto age = seconds_since_change(path);
  return !age || *age > kGraceSeconds;
}

bool marked_whole(const std::string& version_dir) {
  return exists((fs::path(version_dir) / kWholeMarker).string());
}

std::string name_of(const std::string& path) { return fs::path(path).filename().string(); }

void write_marker(const std::string& version_dir) {
  const std::string marker = (fs::path(version_dir) / kWholeMarker).string();
  if (write_replacing(marker, "", 0644) != WriteResult::kWritten)
    host_failure("cannot create", marker, errno);
  sync_or_throw(version_dir, true);
}

// Claims the next version number with mkdir, which only one publisher wins.
std::string claim_version(const SetPath& s) {
  const auto kept = versions(s);
  long next = kept.empty() ? 1 : kept.back().first + 1;
  for (;; ++next) {
    const std::string dir = beside(s, ".v" + std::to_string(next));
    if (make_dir(dir)) return dir;
    if (errno != EEXIST) host_failure("cannot create", dir, errno);
  }
}

// Makes `version_dir` live: a new pointer beside the old, renamed over it.
// A file server may refuse the rename for a moment while a runner reads the
// old pointer; it is tried again.
void point_to(const std::string& target, const std::string& version_dir) {
  const std::string pointer = (fs::path(target) / kLivePointer).string();
  const std::string text = name_of(version_dir) + "\n";
  const unsigned mode = access_bits(target).value_or(0644) & 0666;
  for (int attempt = 1;; ++attempt) {
    const WriteResult written = write_replacing(pointer, text, mode);
    if (written == WriteResult::kWritten) break;
    const int e = errno;
    if (written == WriteResult::kCannotCreate) host_failure("cannot create", pointer, e);
    if ((e != EACCES && e != EBUSY && e != EPERM && e != EEXIST) || attempt == 50)
      host_failure("cannot make live", version_dir, e);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  sync_or_throw(target, true);
}

long number_of_dir(const std::string& dir) { return version_number(name_of(dir)).value_or(-1); }

bool holds_tables(const std::string& dir) { return find_in_dir(dir, "vrx.dbf").has_value(); }

// The highest version marked whole, numbered above `above` and below `below`.
std::string highest_whole(const SetPath& s, long above, long below) {
  std::string found;
  for (const auto& [number, path] : versions(s))
    if (number > above && number < below && marked_whole(path)) found = path;
  return found;
}

// Finishes or drops what a publisher that died left behind: a version marked
// whole above the live one is made live (the publish had done all but the
// last step); one not marked is dropped once it is old enough that no
// publisher on another machine can still be writing it; so are pointers
// written and never renamed, and probe files.
void recover(const SetPath& s, const std::string& target) {
  std::error_code ec;
  const LiveVersion live = live_version(target);
  const bool pointed_ok = live.kind == LiveVersion::Kind::kPointed && marked_whole(live.dir);
  // Only a publish by pointer marks versions whole, so in a set kept in its
  // own directory a marked version is one such publish's, left unfinished.
  const std::string left =
      highest_whole(s, pointed_ok ? number_of_dir(live.dir) : -1, std::numeric_limits<long>::max());
  if (!left.empty()) point_to(target, left);
  const LiveVersion now = live_version(target);
  if (now.kind == LiveVersion::Kind::kPointed)
    for (const auto& [number, path] : versions(s))
      if (path != now.dir && !marked_whole(path) && older_than_grace(path))
        fs::remove_all(path, ec);
  const std::string pointers = std::string(kLivePointer) + ".";
  for (const auto& e : fs::directory_iterator(target, ec)) {
    const std::string name = e.path().filename().string();
    if (name.compare(0, pointers.size(), pointers) == 0 && older_than_grace(e.path().string()))
      fs::remove(e.path(), ec);
  }
  for (const auto& e : fs::directory_iterator(s.parent, ec)) {
    const std::string name = e.path().filename().string();
    if (name.compare(0, std::strlen(kProbePrefix), kProbePrefix) == 0 &&
        older_than_grace(e.path().string()))
      fs::remove(e.path(), ec);
  }
}

// The tables of a set kept in its own directory become a version of their
// own (`dir`, claimed already), marked whole, at its first publish by
// pointer; the versions the swap path kept were whole when they were made
// and are marked so.
void adopt_in_place(const SetPath& s, const std::string& target, const std::string& dir) {
  const long adopted = number_of_dir(dir);
  try {
    for (const auto& e : fs::directory_iterator(target))
      if (e.is_regular_file())
        fs::copy_file(e.path(), fs::path(dir) / e.path().filename(),
                      fs::copy_options::overwrite_existing);
  } catch (const fs::filesystem_error& e) {
    throw PublishFailed("cannot keep the version in " + target + ": " + e.what());
  }
  keep_permissions(target, dir);
  sync_tree(dir);
  write_marker(dir);
  for (const auto& [number, path] : versions(s))
    if (number < adopted && !marked_whole(path) && holds_tables(path)) write_marker(path);
}

// The tables left in the set directory from before its first publish by
// pointer: removed once a later publish finds the pointer in place (a
// runner that started before the pointer came may still be opening them).
void clear_in_place(const std::string& target) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(target, ec)) {
    const std::string name = e.path().filename().string();
    if (name.compare(0, std::strlen(kLivePointer), kLivePointer) == 0) continue;
    if (e.is_regular_file()) fs::remove(e.path(), ec);
  }
}

// Versions below the previous one go once no runner here holds them and the
// version after them has been live for a minute; the live and the previous
// version stay.
void prune_pointed(const SetPath& s, const std::string& live_dir) {
  const long live = number_of_dir(live_dir);
  const std::string previous = highest_whole(s, -1, live);
  const long prev = previous.empty() ? -1 : number_of_dir(previous);
  const auto kept = versions(s);
  std::error_code ec;
  for (size_t i = 0; i < kept.size(); ++i) {
    const auto& [number, path] = kept[i];
    if (number >= prev || !marked_whole(path)) continue;
    std::string successor;
    for (size_t j = i + 1; j < kept.size() && successor.empty(); ++j)
      if (marked_whole(kept[j].second)) successor = kept[j].second;
    if (successor.empty() || !older_than_grace((fs::path(successor) / kWholeMarker).string()) ||
        set_in_use(path))
      continue;
    fs::remove_all(path, ec);
  }
}

// Writes a version with `write`, carries over what runners wrote into the
// live one, and makes it live. False when it holds what the live one holds.
bool publish_pointed(const SetPath& s, const std::string& target, PublishMode mode,
                     const std::function<void(const std::string&)>& write) {
  const bool had_target = exists(target);
  if (mode == PublishMode::kNewOnly && had_target) throw PublishRefused(target + " exists already");
  if (had_target) recover(s, target);
  const LiveVersion live = live_version(target);
  if (live.kind == LiveVersion::Kind::kBad) throw PublishFailed(live.why);
  const bool pointer_before = live.kind == LiveVersion::Kind::kPointed;
  std::string live_dir = live.dir, adopted;
  if (!pointer_before && had_target && holds_tables(target)) {
    adopted = claim_version(s);  // numbered below the new version
    live_dir = target;
  }
  std::string dir;
  std::error_code ec;
  try {
    dir = claim_version(s);
    write(dir);
    if (!live_dir.empty()) {
      carry_runner_writes(live_dir, dir);
      keep_permissions(live_dir, dir);
      if (same_version(live_dir, dir)) {
        fs::remove_all(dir, ec);
        if (!adopted.empty()) fs::remove_all(adopted, ec);
        return false;
      }
    }
    if (!adopted.empty()) adopt_in_place(s, target, adopted);
    sync_tree(dir);
    write_marker(dir);
    // A new set is claimed with mkdir of its name, which only one wins.
    if (!had_target && !make_dir(target)) {
      if (errno == EEXIST) throw PublishRefused(target + " exists already");
      host_failure("cannot create", target, errno);
    }
    point_to(target, dir);
  } catch (...) {
    if (!dir.empty()) fs::remove_all(dir, ec);
    if (!adopted.empty()) fs::remove_all(adopted, ec);
    throw;
  }
  if (pointer_before) clear_in_place(target);
  sync_or_throw(s.parent.string(), true);
  prune_pointed(s, dir);
  return true;
}

void rollback_pointed(const SetPath& s, const std::string& target) {
  recover(s, target);
  const LiveVersion live = live_version(target);
  if (live.kind != LiveVersion::Kind::kPointed)
    throw PublishRefused(target + " has no previous version");
  const std::string previous = highest_whole(s, -1, number_of_dir(live.dir));
  if (previous.empty()) throw PublishRefused(target + " has no previous version");
  // The previous version comes back as a new one, so that the live version
  // becomes the previous in turn.
  publish_pointed(s, target, PublishMode::kReplace, [&](const std::string& dir) {
    for (const auto& e : fs::directory_iterator(previous)) {
      if (!e.is_regular_file() || e.path().filename() == kWholeMarker) continue;
      fs::copy_file(e.path(), fs::path(dir) / e.path().filename());
    }
  });
}

bool wants_pointer(const std::string& target, PublishPath path) {
  return publish_path_for(target, path) == PublishPath::kPointer;
}

}  // namespace

PublishLock PublishLock::acquire(const std::string& set_dir) {
  const SetPath s = split(set_dir);
  const std::string path = beside(s, ".lock");
  LockTaken taken = LockFile::take(path, {(s.parent / s.base).string(), s.parent.string()});
  switch (taken.outcome) {
    case LockTaken::Outcome::kTaken: break;
    case LockTaken::Outcome::kHeld:
      throw PublishRefused(set_dir + " is being published by " + taken.holder);
    case LockTaken::Outcome::kNotPlain:
      throw PublishFailed("the publish lock " + path + " is not a plain file");
    case LockTaken::Outcome::kFailed:
      host_failure("cannot create the publish lock", path, taken.err);
  }
  return PublishLock(std::move(*taken.lock), set_dir);
}

bool publish_set(const PublishLock& lock, const std::string& set_dir, PublishMode mode,
                 const std::function<void(const std::string& new_dir)>& write, PublishPath path) {
  check_guard(lock, set_dir);
  const SetPath s = split(set_dir);
  const std::string target = (s.parent / s.base).string();
  if (mode == PublishMode::kNewOnly && exists(target))
    throw PublishRefused(set_dir + " exists already");
  if (wants_pointer(target, path)) return publish_pointed(s, target, mode, write);
  remove_stale_new(s);
  const std::string dir = fresh_dir(s);
  try {
    write(dir);
    if (mode == PublishMode::kReplace && holds_tables(target)) {
      carry_runner_writes(target, dir);
      keep_permissions(target, dir);
      if (same_version(target, dir)) {
        std::error_code ec;
        fs::remove_all(dir, ec);
        return false;
      }
    }
    sync_tree(dir);
    if (!rename_noreplace(dir, target)) {
      if (errno != EEXIST) host_failure("cannot rename", dir, errno);
      if (mode == PublishMode::kNewOnly) throw PublishRefused(set_dir + " exists already");
      if (!rename_exchange(dir, target)) host_failure("cannot swap in", target, errno);
      // `dir` now names the version that was live.
      keep_version(s, dir);
    }
  } catch (...) {
    std::error_code ec;
    fs::remove_all(dir, ec);
    throw;
  }
  sync_or_throw(s.parent.string(), true);
  prune(s);
  return true;
}

void rollback_set(const PublishLock& lock, const std::string& set_dir, PublishPath path) {
  check_guard(lock, set_dir);
  const SetPath s = split(set_dir);
  const std::string target = (s.parent / s.base).string();
  if (wants_pointer(target, path)) return rollback_pointed(s, target);
  const auto kept = versions(s);
  if (kept.empty()) throw PublishRefused(set_dir + " has no previous version");
  const std::string previous = kept.back().second;
  if (!exists(target)) {
    if (!rename_noreplace(previous, target)) host_failure("cannot rename", previous, errno);
  } else if (!rename_exchange(previous, target)) {
    host_failure("cannot swap in", previous, errno);
  }
  // `previous` now names the version that was live: it stays the previous
  // one, so a second rollback undoes the first.
  sync_or_throw(s.parent.string(), true);
}

PublishPath choose_publish_path(PublishPath asked, LiveVersion::Kind live, bool set_exists,
                                bool host_renames_open_dirs,
                                const std::function<bool()>& flags_work) {
  if (asked != PublishPath::kProbe) return asked;
  if (live != LiveVersion::Kind::kInPlace) return PublishPath::kPointer;
  // A set that is not there yet is held open by nobody: one plain rename
  // puts it in place, and it moves to a pointer at its first replacement.
  if (!host_renames_open_dirs) return set_exists ? PublishPath::kPointer : PublishPath::kSwap;
  return flags_work() ? PublishPath::kSwap : PublishPath::kPointer;
}

PublishPath publish_path_for(const std::string& set_dir, PublishPath asked) {
  const SetPath s = split(set_dir);
  const std::string target = (s.parent / s.base).string();
  return choose_publish_path(asked, live_version(target).kind, path_exists(target),
                             host_renames_open_directories(),
                             [&] { return rename_flags_work(s.parent.string()); });
}

bool rename_flags_work(const std::string& dir) {
  static std::atomic<unsigned> counter{0};
  const std::string stem = (fs::path(dir) / kProbePrefix).string() + std::to_string(process_id()) +
                           "." + std::to_string(counter++);
  const std::string a = stem + ".a", b = stem + ".b";
  for (const std::string& f : {a, b}) {
    // Two empty files, made and never flushed: only their names are asked.
    if (!std::ofstream(f, std::ios::binary)) {
      const int err = errno;
      remove_host_file(a);
      host_failure("cannot create", f, err);
    }
  }
  const bool noreplace = !rename_noreplace(a, b) && errno == EEXIST;
  const bool swapped = noreplace && rename_exchange(a, b);
  remove_host_file(a);
  remove_host_file(b);
  return swapped;
}

std::vector<std::string> kept_versions(const std::string& set_dir) {
  std::vector<std::string> out;
  for (auto& [number, path] : versions(split(set_dir))) out.push_back(path);
  return out;
}

bool set_in_use(const std::string& dir) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = ascii_lower(e.path().filename().string());
    if ((name == "vrx.dbf" || name == "vrxtitle.dbf") && table_file_in_use(e.path().string()))
      return true;
  }
  return false;
}

}  // namespace qv
