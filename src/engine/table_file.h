// An open table, memo or index file: positioned reads and writes, its size,
// and the locks that keep openers apart.
//
// Locks are the host file's byte locks (platform/file_io.h: fcntl on POSIX,
// LockFileEx on Windows) on bytes far past any data, held by the open file,
// so that two opens in one process conflict just as two programs do:
//   byte kOpenLock          exclusive open: write lock; shared open: read lock
//   kOpenLock + recno       RLOCK of one record (shared access)
//   kUpdateLock             held while one opener updates header or index
// Network file systems and file shares honour these locks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file_io.h"

namespace qv {

enum class Access { kExclusive, kShared };

class TableFile {
 public:
  enum class OpenResult { kOpened, kMissing, kLocked, kFailed };

  // Opens an existing host file for `access`, read-write when allowed and
  // read-only otherwise, and takes the open lock. On failure `err` holds
  // the errno (EAGAIN for a lock held elsewhere).
  static std::unique_ptr<TableFile> open(const std::string& host, Access access, OpenResult* result,
                                         int* err);
  ~TableFile();
  TableFile(const TableFile&) = delete;
  TableFile& operator=(const TableFile&) = delete;

  Access access() const { return access_; }
  // The size now, and as it was when the open lock was taken.
  uint64_t size() const;
  uint64_t opened_size() const { return opened_size_; }
  // Up to `n` bytes at `at` (fewer at the end of the file).
  std::string read(uint64_t at, size_t n) const;
  // All of `bytes` at `at`; false with errno set when the write failed.
  bool write(uint64_t at, std::string_view bytes);

  bool try_lock_record(uint32_t recno);
  void unlock_record(uint32_t recno);

 private:
  friend class UpdateLock;
  TableFile(HostFile file, bool writable, Access access, uint64_t opened_size)
      : file_(std::move(file)), writable_(writable), access_(access), opened_size_(opened_size) {}
  // Waits for the update lock; another opener holds it only briefly.
  void lock_update();
  void unlock_update();
  HostFile file_;
  bool writable_;
  Access access_;
  uint64_t opened_size_;
};

// The update lock of a shared file, held for as long as this lives: taken
// (waiting for it) when made, given back when it goes, on every way out of
// the update, a failure as well. A file open for exclusive access needs
// none, and gets none.
class UpdateLock {
 public:
  explicit UpdateLock(TableFile& file) : file_(file.access() == Access::kShared ? &file : nullptr) {
    if (file_) file_->lock_update();
  }
  ~UpdateLock() {
    if (file_) file_->unlock_update();
  }
  UpdateLock(const UpdateLock&) = delete;
  UpdateLock& operator=(const UpdateLock&) = delete;

 private:
  TableFile* file_;
};

// Whether some opener (in this process or another) holds the open lock of
// the host file: a runner has the table open. False when it cannot be read.
bool table_file_in_use(const std::string& host);

}  // namespace qv
