// Host file access for the table engine: positioned reads and writes, and
// the open, record and update locks, over the host layer's open files.
#include "engine/table_file.h"

#include <cerrno>

namespace qv {
namespace {

constexpr uint64_t kOpenLock = 0x40000000;
constexpr uint64_t kUpdateLock = 0x3FFFFFFF;

}  // namespace

std::unique_ptr<TableFile> TableFile::open(const std::string& host, Access access,
                                           OpenResult* result, int* err) {
  // A read-only open cannot hold an exclusive lock; it keeps others from
  // writing with a shared lock instead.
  const LockKind wanted = access == Access::kExclusive ? LockKind::kExclusive : LockKind::kShared;
  bool writable = true;
  uint64_t size = 0;
  auto file = HostFile::open_locked(host, HostFile::Mode::kReadWrite, kOpenLock, wanted, &size);
  if (!file && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    writable = false;
    file = HostFile::open_locked(host, HostFile::Mode::kRead, kOpenLock, LockKind::kShared, &size);
  }
  if (!file) {
    *err = errno;
    *result = *err == ENOENT   ? OpenResult::kMissing
              : *err == EAGAIN ? OpenResult::kLocked
                               : OpenResult::kFailed;
    return nullptr;
  }
  *result = OpenResult::kOpened;
  return std::unique_ptr<TableFile>(new TableFile(std::move(*file), writable, access, size));
}

TableFile::~TableFile() = default;

uint64_t TableFile::size() const { return file_.size(); }

std::string TableFile::read(uint64_t at, size_t n) const { return file_.read_at(at, n); }

bool TableFile::write(uint64_t at, std::string_view bytes) {
  if (!writable_) {
    errno = EACCES;
    return false;
  }
  return file_.write_at(at, bytes);
}

bool TableFile::try_lock_record(uint32_t recno) {
  return file_.try_lock(kOpenLock + recno, writable_ ? LockKind::kExclusive : LockKind::kShared);
}

void TableFile::unlock_record(uint32_t recno) { file_.unlock(kOpenLock + recno); }

void TableFile::lock_update() {
  if (writable_) file_.wait_lock(kUpdateLock, LockKind::kExclusive);
}

void TableFile::unlock_update() { file_.unlock(kUpdateLock); }

bool table_file_in_use(const std::string& host) {
  const auto file = HostFile::open_any(host);
  return file && file->locked_elsewhere(kOpenLock);
}

}  // namespace qv
