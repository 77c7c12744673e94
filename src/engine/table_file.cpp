// Host file access for the table engine: pread/pwrite and OFD locks.
#include "engine/table_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qv {
namespace {

// Wraps one host file descriptor with positioned transfers and advisory locks. Opening tries
// read-write, falls back to read-only when permission is lacking, accepts only regular files and
// takes the open lock without waiting. Reads and writes loop over interrupted and partial
// transfers at explicit offsets. Record and update locks are further single bytes on the same
// descriptor, which the object owns and closes.
constexpr off_t kOpenLock = 0x40000000;
// One byte below the open lock, so no record's lock byte can fall on it: record 1 uses kOpenLock +
// 1.
constexpr off_t kUpdateLock = 0x3FFFFFFF;

int set_lock(int fd, short type, off_t start, bool wait) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = 1;
  int rc;
  do {
    rc = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
  } while (rc < 0 && errno == EINTR && wait);
  return rc;
}

}  // namespace

std::unique_ptr<TableFile> TableFile::open(const std::string& host, Access access,
                                           OpenResult* result, int* err) {
  bool writable = true;
  int fd = ::open(host.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    writable = false;
    fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) {
    *err = errno;
    *result = errno == ENOENT ? OpenResult::kMissing : OpenResult::kFailed;
    return nullptr;
  }
  struct stat st {};
  const bool stat_ok = ::fstat(fd, &st) == 0;
  if (!stat_ok || !S_ISREG(st.st_mode)) {
    *err = !stat_ok ? errno : S_ISDIR(st.st_mode) ? EISDIR : EACCES;
    ::close(fd);
    *result = OpenResult::kFailed;
    return nullptr;
  }
  // A read-only descriptor cannot hold a write lock; it keeps others from
  // writing with a read lock instead.
  const bool exclusive = access == Access::kExclusive && writable;
  if (set_lock(fd, exclusive ? F_WRLCK : F_RDLCK, kOpenLock, false) != 0) {
    *err = (errno == EACCES || errno == EAGAIN) ? EAGAIN : errno;
    ::close(fd);
    *result = *err == EAGAIN ? OpenResult::kLocked : OpenResult::kFailed;
    return nullptr;
  }
  *result = OpenResult::kOpened;
  return std::unique_ptr<TableFile>(new TableFile(fd, writable, access));
}

TableFile::~TableFile() { ::close(fd_); }

uint64_t TableFile::size() const {
  struct stat st;
  // A failed fstat looks the same to the caller as an empty file.
  if (::fstat(fd_, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

std::string TableFile::read(uint64_t at, size_t n) const {
  std::string out(n, '\0');
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd_, out.data() + got, n - got, static_cast<off_t>(at + got));
    if (r < 0 && errno == EINTR) continue;
    // End of file and a read error both end the loop; the caller sees only a shorter string.
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  out.resize(got);
  return out;
}

bool TableFile::write(uint64_t at, std::string_view bytes) {
  if (!writable_) {
    // Set by hand, since no system call has failed here and callers read errno after a false
    // result.
    errno = EACCES;
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t r =
        ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(at + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      if (r == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(r);
  }
  return true;
}

bool TableFile::try_lock_record(uint32_t recno) {
  return set_lock(fd_, writable_ ? F_WRLCK : F_RDLCK, kOpenLock + recno, false) == 0;
}

void TableFile::unlock_record(uint32_t recno) { set_lock(fd_, F_UNLCK, kOpenLock + recno, false); }

void TableFile::lock_update() {
  if (writable_) set_lock(fd_, F_WRLCK, kUpdateLock, true);
}

void TableFile::unlock_update() { set_lock(fd_, F_UNLCK, kUpdateLock, false); }

bool table_file_in_use(const std::string& host) {
  const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock fl {};
  // Asks about a write lock because that conflicts with the read lock of a shared open as well as
  // the write lock of an exclusive one. The query takes no lock; the kernel sets l_type to F_UNLCK
  // when nothing conflicts.
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kOpenLock;
  fl.l_len = 1;
  const bool held = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

}  // namespace qv
