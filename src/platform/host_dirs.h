// Directories and whole-directory steps on the host, for publishing a menu
// set beside the live one: making a directory, flushing a file or a
// directory to the disk, the two renames of two directories at once
// (without replacing, and exchanging), whether the host lets a directory
// that others hold open be renamed at all, a file's age, the access of one
// file given to another, and a lock file that names its holder.
//
// One interface over two systems (host_dirs_posix.cpp with renameat2, fsync
// and open-file-description fcntl locks; host_dirs_win32.cpp with
// CreateDirectoryW, FlushFileBuffers, MoveFileExW and LockFileEx). Paths are
// UTF-8. Failures are reported through errno as in file_io.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qv {

// Makes the directory `path` (POSIX access 0755 less the umask); false with
// errno set (EEXIST when something of that name is there).
bool make_dir(const std::string& path);

// Flushes the file, or with `directory` the directory's entries, to the
// disk; false with errno set. A system or file system that cannot flush a
// directory counts as flushed.
bool sync_path(const std::string& path, bool directory);

// Renames `from` to `to` only if nothing is named `to`; false with errno set
// (EEXIST when `to` exists, ENOSYS where the host cannot do it in one step).
bool rename_noreplace(const std::string& from, const std::string& to);
// Exchanges the two names `a` and `b` in one step; false with errno set
// (ENOSYS where the host cannot).
bool rename_exchange(const std::string& a, const std::string& b);

// Whether the host renames a directory while other processes hold files in
// it open or have it as their current directory. POSIX hosts do; Windows
// refuses, whatever the file system.
bool host_renames_open_directories();

// Whether something is named `path` (a symbolic link counts itself).
bool path_exists(const std::string& path);

// Seconds since `path` was last changed; nullopt when it cannot be asked.
std::optional<long> seconds_since_change(const std::string& path);

// Gives `to` the access of `from` (POSIX: the permission bits, and the owner
// and group where we may). Windows keeps the access `to` inherited from its
// directory. Does nothing when `from` cannot be asked.
void copy_access(const std::string& from, const std::string& to);
// The POSIX permission bits of `path`; nullopt on Windows, or when it
// cannot be asked.
std::optional<unsigned> access_bits(const std::string& path);

// This process's id.
long process_id();

// Whether `path` is a file this user can run (POSIX: a regular file with
// execute access; Windows: a regular file, also with one of the endings of
// PATHEXT added when it has none).
bool runnable_file(const std::string& path);
// What separates the directories of PATH (':' on POSIX, ';' on Windows).
char path_list_separator();
// Whether a command's first word names a file by its path rather than a
// program looked up on PATH ('/' on POSIX; '/', '\\' or a drive on Windows).
bool command_is_path(const std::string& word);
// Whether `word` (lower case) is a command the host's command interpreter
// runs itself, beyond those of the batch dialect every host shares (POSIX:
// none; Windows: cmd.exe's internal commands, "dir", "copy", "type" ...).
bool interpreter_builtin(const std::string& word);

// A lock file: one writer at a time holds it, and the file holds the
// holder's process id so that the next one can name it.
struct LockTaken;
class LockFile {
 public:
  // Opens (makes) `path`, never through a symbolic link, and takes its lock
  // without waiting, then writes our process id into it. When one of
  // `group_dirs` (the first that exists) lets its group write, the lock
  // file lets its group write too, if we own it (POSIX only), so that the
  // co-administrators of a set take the same lock.
  static LockTaken take(const std::string& path, const std::vector<std::string>& group_dirs);

  LockFile(LockFile&& other) noexcept;
  LockFile& operator=(LockFile&&) = delete;
  LockFile(const LockFile&) = delete;
  ~LockFile();

 private:
  explicit LockFile(void* handle) : handle_(handle) {}
  void* handle_;  // the descriptor (as intptr_t) or the HANDLE
};

struct LockTaken {
  enum class Outcome {
    kTaken,     // `lock` holds it
    kHeld,      // another holder has it; `holder` names it
    kNotPlain,  // the name is no plain file (a link, a directory)
    kFailed,    // the file cannot be made or locked; `err` says why
  };
  Outcome outcome = Outcome::kFailed;
  std::optional<LockFile> lock;
  std::string holder;  // "process 1234 (vrxedit)", "another process"
  int err = 0;
};

}  // namespace qv
