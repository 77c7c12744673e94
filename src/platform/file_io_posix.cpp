// Open host files on POSIX: pread/pwrite and open-file-description locks
// (F_OFD_SETLK), which network file systems honour as they do any fcntl lock.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/file_io.h"

namespace qv {

struct HostFile::State {
  int fd;
};

namespace {

int set_lock(int fd, short type, uint64_t at, bool wait) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(at);
  fl.l_len = 1;
  int rc;
  do {
    rc = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
  } while (rc < 0 && errno == EINTR && wait);
  return rc;
}

short lock_type(LockKind kind) { return kind == LockKind::kExclusive ? F_WRLCK : F_RDLCK; }

}  // namespace

std::optional<HostFile> HostFile::open(const std::string& path, Mode mode) {
  const int fd = ::open(path.c_str(), (mode == Mode::kReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  const bool stat_ok = ::fstat(fd, &st) == 0;
  if (!stat_ok || !S_ISREG(st.st_mode)) {
    const int err = !stat_ok ? errno : S_ISDIR(st.st_mode) ? EISDIR : EACCES;
    ::close(fd);
    errno = err;
    return std::nullopt;
  }
  return HostFile(new State{fd});
}

std::optional<HostFile> HostFile::open_locked(const std::string& path, Mode mode, uint64_t at,
                                              LockKind kind, uint64_t* size) {
  const int fd = ::open(path.c_str(), (mode == Mode::kReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // One look at the open file after the lock tells both what it is and how
  // large it is now that no conflicting opener can be changing it; what it
  // is wins over a lock refused.
  const bool locked = set_lock(fd, lock_type(kind), at, false) == 0;
  const int lock_err = errno == EACCES ? EAGAIN : errno;
  struct stat st {};
  const bool stat_ok = ::fstat(fd, &st) == 0;
  int err = 0;
  if (!stat_ok)
    err = errno;
  else if (!S_ISREG(st.st_mode))
    err = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
  else if (!locked)
    err = lock_err;
  if (err) {
    ::close(fd);
    errno = err;
    return std::nullopt;
  }
  *size = static_cast<uint64_t>(st.st_size);
  return HostFile(new State{fd});
}

std::optional<HostFile> HostFile::open_any(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  return HostFile(new State{fd});
}

std::optional<HostFile> HostFile::create_beside(const std::string& path, std::string* made) {
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return std::nullopt;
  *made = std::move(temp);
  return HostFile(new State{fd});
}

bool HostFile::close() {
  if (!state_) return true;
  const bool ok = ::close(state_->fd) == 0;
  delete state_;
  state_ = nullptr;
  return ok;
}

uint64_t HostFile::size() const {
  struct stat st;
  if (::fstat(state_->fd, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

std::string HostFile::read_at(uint64_t at, size_t n) const {
  std::string out(n, '\0');
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(state_->fd, out.data() + got, n - got, static_cast<off_t>(at + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  out.resize(got);
  return out;
}

bool HostFile::write_at(uint64_t at, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t r = ::pwrite(state_->fd, bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(at + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      if (r == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(r);
  }
  return true;
}

bool HostFile::flush_data() { return ::fdatasync(state_->fd) == 0; }

bool HostFile::set_mode(unsigned mode) {
  return ::fchmod(state_->fd, static_cast<mode_t>(mode)) == 0;
}

bool HostFile::try_lock(uint64_t at, LockKind kind) {
  if (set_lock(state_->fd, lock_type(kind), at, false) == 0) return true;
  if (errno == EACCES) errno = EAGAIN;
  return false;
}

void HostFile::wait_lock(uint64_t at, LockKind kind) {
  set_lock(state_->fd, lock_type(kind), at, true);
}

void HostFile::unlock(uint64_t at) { set_lock(state_->fd, F_UNLCK, at, false); }

bool HostFile::locked_elsewhere(uint64_t at) const {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(at);
  fl.l_len = 1;
  return ::fcntl(state_->fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

bool rename_over(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool remove_host_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }

unsigned default_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace qv
