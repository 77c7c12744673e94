// Publishing a whole menu set: one publish lock per set, the new version
// built beside the live one and swapped in with one atomic rename, the
// replaced versions kept under hidden names.
//
// Beside a set directory SALES, in its parent directory:
//   .SALES.lock        the publish lock: an fcntl write lock on byte 0 while a
//                      writer holds it; the file holds the holder's pid
//   .SALES.new.PID.N   a version being written (removed when it fails)
//   .SALES.v1, .v2 ... replaced versions, the highest number the previous one
// Every name starts with a dot, so no set lookup takes them for sets.
// A runner that has the old version's tables open keeps running on them;
// a replaced version is removed once no runner holds its tables, except the
// previous one, which stays for a rollback.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv {

// A publish that cannot go ahead: the lock is held, the set exists where a
// new one was asked for, there is nothing to roll back to.
class PublishRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A host failure while publishing (errno text included).
class PublishFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The publish lock of one set, held for as long as the object lives.
class PublishLock {
 public:
  // Takes the lock without waiting. PublishRefused, naming the holder's
  // process, when another publisher holds it; PublishFailed when the lock
  // file cannot be made (the parent directory is not writable).
  static PublishLock acquire(const std::string& set_dir);
  PublishLock(PublishLock&& other) noexcept;
  PublishLock& operator=(PublishLock&&) = delete;
  PublishLock(const PublishLock&) = delete;
  ~PublishLock();

  // The set directory this lock guards (as given to acquire).
  const std::string& set_dir() const { return set_dir_; }

 private:
  PublishLock(int fd, std::string set_dir) : fd_(fd), set_dir_(std::move(set_dir)) {}
  int fd_ = -1;
  std::string set_dir_;
};

// How publish_set treats a set directory that already exists.
enum class PublishMode {
  kNewOnly,  // refuse (PublishRefused) when the set directory exists
  kReplace,  // swap the new version in; the old one becomes the previous version
};

// Calls write(new_dir) on a fresh hidden directory beside the set, syncs
// its files, then moves it into place: with one rename when the set does
// not exist yet, with renameat2(RENAME_EXCHANGE) when it does (kReplace).
// When write throws, or a step fails, the new directory is removed, the set
// is untouched and the exception propagates. `lock` must guard `set_dir`.
void publish_set(const PublishLock& lock, const std::string& set_dir, PublishMode mode,
                 const std::function<void(const std::string& new_dir)>& write);

// Swaps the previous version back into place; the version it replaces
// becomes the previous one in turn. PublishRefused when there is none.
void rollback_set(const PublishLock& lock, const std::string& set_dir);

// The kept versions of a set, host paths, oldest first.
std::vector<std::string> kept_versions(const std::string& set_dir);

// Whether a runner holds the tables of the set directory `dir` open.
bool set_in_use(const std::string& dir);

}  // namespace qv
