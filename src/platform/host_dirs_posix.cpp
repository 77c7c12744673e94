// Directories and whole-directory steps on POSIX hosts: mkdir, fsync,
// renameat2 with RENAME_NOREPLACE and RENAME_EXCHANGE (Linux), and the lock
// file as an open-file-description fcntl write lock on byte 0.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <fstream>

#include "platform/host_dirs.h"

namespace qv {
namespace {

int fd_of(void* handle) { return static_cast<int>(reinterpret_cast<intptr_t>(handle)); }
void* handle_of(int fd) { return reinterpret_cast<void*>(static_cast<intptr_t>(fd)); }

int lock_byte0(int fd, short type) {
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
  const long pid = n > 0 ? std::strtol(buf, nullptr, 10) : 0;
  if (pid <= 0) return "another process";
  std::string name;
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::getline(comm, name);
  std::string text = "process " + std::to_string(pid);
  if (!name.empty()) text += " (" + name + ")";
  return text;
}

void share_with_group(int fd, const struct stat& lock_st, const std::vector<std::string>& dirs) {
  struct stat dir {};
  bool found = false;
  for (const std::string& d : dirs)
    if (::stat(d.c_str(), &dir) == 0) {
      found = true;
      break;
    }
  if (!found || (dir.st_mode & S_IWGRP) == 0 || (lock_st.st_mode & S_IWGRP) != 0) return;
  if (lock_st.st_uid != ::geteuid()) return;
  [[maybe_unused]] const int rc = ::fchmod(fd, (lock_st.st_mode & 07777) | S_IRGRP | S_IWGRP);
}

}  // namespace

bool make_dir(const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0; }

bool sync_path(const std::string& path, bool directory) {
  const int fd = ::open(path.c_str(), (directory ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return false;
  const int rc = ::fsync(fd);
  const int err = errno;
  ::close(fd);
  errno = err;
  return rc == 0 || err == EINVAL;
}

bool rename_noreplace(const std::string& from, const std::string& to) {
  return ::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) ==
         0;
}

bool rename_exchange(const std::string& a, const std::string& b) {
  return ::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

bool host_renames_open_directories() { return true; }

bool path_exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::optional<long> seconds_since_change(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<long>(::time(nullptr) - st.st_mtime);
}

void copy_access(const std::string& from, const std::string& to) {
  struct stat st;
  if (::stat(from.c_str(), &st) != 0) return;
  [[maybe_unused]] int rc = ::chmod(to.c_str(), st.st_mode & 07777);
  rc = ::chown(to.c_str(), st.st_uid, st.st_gid);  // refused unless we may
}

std::optional<unsigned> access_bits(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<unsigned>(st.st_mode & 07777);
}

long process_id() { return static_cast<long>(::getpid()); }

bool runnable_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

char path_list_separator() { return ':'; }

bool command_is_path(const std::string& word) { return word.find('/') != std::string::npos; }

bool interpreter_builtin(const std::string&) { return false; }

LockTaken LockFile::take(const std::string& path, const std::vector<std::string>& group_dirs) {
  LockTaken r;
  // Never through a symlink: the holder's pid is written into the file, and
  // a link planted in a shared directory must not make us cut another file.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    r.err = errno;
    if (r.err == EISDIR || r.err == ELOOP) r.outcome = LockTaken::Outcome::kNotPlain;
    return r;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    r.outcome = LockTaken::Outcome::kNotPlain;
    return r;
  }
  share_with_group(fd, st, group_dirs);
  if (lock_byte0(fd, F_WRLCK) != 0) {
    r.err = errno;
    if (r.err == EAGAIN || r.err == EACCES) {
      r.outcome = LockTaken::Outcome::kHeld;
      r.holder = holder_of(fd);
    }
    ::close(fd);
    return r;
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
    r.err = errno;
    ::close(fd);
    return r;
  }
  r.outcome = LockTaken::Outcome::kTaken;
  r.lock.emplace(LockFile(handle_of(fd)));
  return r;
}

LockFile::LockFile(LockFile&& other) noexcept : handle_(other.handle_) {
  other.handle_ = handle_of(-1);
}

LockFile::~LockFile() {
  const int fd = fd_of(handle_);
  if (fd < 0) return;
  // The pid goes first, so that nobody is named as holder once we are gone.
  [[maybe_unused]] const int rc = ::ftruncate(fd, 0);
  ::close(fd);
}

}  // namespace qv
