// The publish lock, the build-beside-and-swap of a whole set, the kept
// versions and the rollback.
#include "sets/publish.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/table_file.h"
#include "platform/ascii.h"

namespace qv {
namespace fs = std::filesystem;
namespace {

struct SetPath {
  fs::path parent;   // the directory that holds the set
  std::string base;  // the set directory's own name
};

SetPath split(const std::string& set_dir) {
  fs::path p = fs::path(set_dir).lexically_normal();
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

int set_lock(int fd, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  return ::fcntl(fd, F_OFD_SETLK, &fl);
}

// "process 1234 (vrxedit)" from the pid the holder wrote into the lock file.
std::string holder_of(int fd) {
  char buf[32] = {};
  const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
  long pid = n > 0 ? std::strtol(buf, nullptr, 10) : 0;
  if (pid <= 0) return "another process";
  std::string name;
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::getline(comm, name);
  std::string text = "process " + std::to_string(pid);
  if (!name.empty()) text += " (" + name + ")";
  return text;
}

void sync_path(const std::string& path, bool directory) {
  const int fd = ::open(path.c_str(), (directory ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) host_failure("cannot open", path, errno);
  const int rc = ::fsync(fd);
  const int err = errno;
  ::close(fd);
  if (rc != 0 && err != EINVAL) host_failure("cannot write", path, err);
}

void sync_tree(const std::string& dir) {
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) sync_path(e.path().string(), false);
  sync_path(dir, true);
}

int exchange(const std::string& from, const std::string& to) {
  return static_cast<int>(
      ::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE));
}

int rename_noreplace(const std::string& from, const std::string& to) {
  return static_cast<int>(
      ::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE));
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
        beside(s, ".new." + std::to_string(::getpid()) + "." + std::to_string(counter++));
    if (::mkdir(dir.c_str(), 0755) == 0) return dir;
    if (errno != EEXIST) host_failure("cannot create", dir, errno);
  }
}

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// A new version takes the permissions (and, where allowed, the owner) of the
// version it replaces, the directory and each file of the same name, so
// that who may read or write the set stays as the administrator made it.
void keep_permissions(const std::string& old_dir, const std::string& new_dir) {
  struct stat st;
  if (::stat(old_dir.c_str(), &st) != 0) return;
  [[maybe_unused]] int rc = ::chmod(new_dir.c_str(), st.st_mode & 07777);
  rc = ::chown(new_dir.c_str(), st.st_uid, st.st_gid);  // refused unless we may
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(new_dir, ec)) {
    const std::string old_file = (fs::path(old_dir) / e.path().filename()).string();
    struct stat f;
    if (::stat(old_file.c_str(), &f) != 0 || !S_ISREG(f.st_mode)) continue;
    rc = ::chmod(e.path().c_str(), f.st_mode & 07777);
    rc = ::chown(e.path().c_str(), f.st_uid, f.st_gid);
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
  if (::rename(old_path.c_str(), to.c_str()) != 0) host_failure("cannot rename", old_path, errno);
}

}  // namespace

PublishLock PublishLock::acquire(const std::string& set_dir) {
  const SetPath s = split(set_dir);
  const std::string path = beside(s, ".lock");
  // Never through a symlink: the holder's pid is written into the file, and
  // a link planted in a shared directory must not make us cut another file.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) host_failure("cannot create the publish lock", path, errno);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw PublishFailed("the publish lock " + path + " is not a plain file");
  }
  if (set_lock(fd, F_WRLCK) != 0) {
    const int err = errno;
    const std::string holder = holder_of(fd);
    ::close(fd);
    if (err == EAGAIN || err == EACCES)
      throw PublishRefused(set_dir + " is being published by " + holder);
    host_failure("cannot lock", path, err);
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
    const int err = errno;
    ::close(fd);
    host_failure("cannot write", path, err);
  }
  return PublishLock(fd, set_dir);
}

PublishLock::PublishLock(PublishLock&& other) noexcept
    : fd_(other.fd_), set_dir_(std::move(other.set_dir_)) {
  other.fd_ = -1;
}

PublishLock::~PublishLock() {
  if (fd_ < 0) return;
  // The pid goes first, so that nobody is named as holder once we are gone.
  [[maybe_unused]] const int rc = ::ftruncate(fd_, 0);
  ::close(fd_);
}

void publish_set(const PublishLock& lock, const std::string& set_dir, PublishMode mode,
                 const std::function<void(const std::string& new_dir)>& write) {
  check_guard(lock, set_dir);
  const SetPath s = split(set_dir);
  const std::string target = (s.parent / s.base).string();
  if (mode == PublishMode::kNewOnly && exists(target))
    throw PublishRefused(set_dir + " exists already");
  remove_stale_new(s);
  const std::string dir = fresh_dir(s);
  try {
    write(dir);
    if (mode == PublishMode::kReplace) keep_permissions(target, dir);
    sync_tree(dir);
    if (rename_noreplace(dir, target) != 0) {
      if (errno != EEXIST) host_failure("cannot rename", dir, errno);
      if (mode == PublishMode::kNewOnly) throw PublishRefused(set_dir + " exists already");
      if (exchange(dir, target) != 0) host_failure("cannot swap in", target, errno);
      // `dir` now names the version that was live.
      keep_version(s, dir);
    }
  } catch (...) {
    std::error_code ec;
    fs::remove_all(dir, ec);
    throw;
  }
  sync_path(s.parent.string(), true);
  prune(s);
}

void rollback_set(const PublishLock& lock, const std::string& set_dir) {
  check_guard(lock, set_dir);
  const SetPath s = split(set_dir);
  const std::string target = (s.parent / s.base).string();
  const auto kept = versions(s);
  if (kept.empty()) throw PublishRefused(set_dir + " has no previous version");
  const std::string previous = kept.back().second;
  if (!exists(target)) {
    if (::rename(previous.c_str(), target.c_str()) != 0)
      host_failure("cannot rename", previous, errno);
  } else if (exchange(previous, target) != 0) {
    host_failure("cannot swap in", previous, errno);
  }
  // `previous` now names the version that was live: it stays the previous
  // one, so a second rollback undoes the first.
  sync_path(s.parent.string(), true);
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
