// Open host files: positioned reads and writes, one-byte range locks, the
// size, flushing to the disk, and new files made beside another one.
//
// One interface over two systems, each in a file of its own that the build
// picks: file_io_posix.cpp (open, pread/pwrite, open-file-description fcntl
// locks, fdatasync, mkstemp, rename) and file_io_win32.cpp (CreateFileW,
// ReadFile/WriteFile at OVERLAPPED offsets, LockFileEx/UnlockFileEx,
// FlushFileBuffers, MoveFileExW). Paths are UTF-8 on both.
//
// Failures are reported through errno on both systems (the Windows form maps
// its error codes onto the errno values the callers know: ENOENT, EACCES,
// EAGAIN for a lock held elsewhere, ENOSPC, EISDIR, ...).
//
// Locks belong to the open file, not to the process: two opens of one file
// in one program conflict just as two programs do. A lock covers one byte;
// locking a byte this open already holds in the same kind succeeds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

enum class LockKind { kShared, kExclusive };

class HostFile {
 public:
  enum class Mode { kRead, kReadWrite };

  // Opens the existing regular file `path`. nullopt with errno set when it
  // cannot be opened (EISDIR for a directory, EACCES for any other entry
  // that is not a regular file).
  static std::optional<HostFile> open(const std::string& path, Mode mode);
  // Opens the existing regular file `path` as open() does and takes a lock
  // of `kind` on byte `at`; `size` learns the file's size as it is once the
  // lock is held. nullopt with errno set: as open(), or EAGAIN when another
  // open holds a conflicting lock.
  static std::optional<HostFile> open_locked(const std::string& path, Mode mode, uint64_t at,
                                             LockKind kind, uint64_t* size);
  // Opens `path` for reading whatever it is, for a look at its locks only.
  static std::optional<HostFile> open_any(const std::string& path);
  // A new, empty file for writing beside `path`: `path` + "." and six
  // letters or digits; its name goes to `made`. nullopt with errno set when
  // none could be made.
  static std::optional<HostFile> create_beside(const std::string& path, std::string* made);

  HostFile(HostFile&& other) noexcept : state_(other.state_) { other.state_ = nullptr; }
  HostFile& operator=(HostFile&& other) noexcept {
    if (this != &other) {
      close();
      state_ = other.state_;
      other.state_ = nullptr;
    }
    return *this;
  }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;
  ~HostFile() { close(); }
  // Closes now; false with errno set when the system reports a failure.
  bool close();

  // The file's size in bytes (0 when it cannot be asked).
  uint64_t size() const;
  // Up to `n` bytes at `at` (fewer at the end of the file or on an error).
  std::string read_at(uint64_t at, size_t n) const;
  // All of `bytes` at `at`; false with errno set when the write failed.
  bool write_at(uint64_t at, std::string_view bytes);
  // The file's data (not necessarily its times) on the disk.
  bool flush_data();
  // Access bits for the file (POSIX permission bits; the Windows form keeps
  // the access the directory gives).
  bool set_mode(unsigned mode);

  // Takes a lock of `kind` on byte `at` if nobody else holds a conflicting
  // one; false (errno EAGAIN) when somebody does.
  bool try_lock(uint64_t at, LockKind kind);
  // Takes a lock of `kind` on byte `at`, waiting for it.
  void wait_lock(uint64_t at, LockKind kind);
  void unlock(uint64_t at);
  // Whether another open holds a lock on byte `at` (of either kind).
  bool locked_elsewhere(uint64_t at) const;

 private:
  struct State;
  explicit HostFile(State* state) : state_(state) {}
  State* state_;
};

// Renames `from` over `to`, replacing it; false with errno set on failure.
bool rename_over(const std::string& from, const std::string& to);
// Removes the file `path`; false with errno set on failure.
bool remove_host_file(const std::string& path);
// The access bits a new file gets by default (POSIX: 0666 less the umask).
unsigned default_file_mode();

}  // namespace qv
