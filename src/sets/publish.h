// Publishing a whole menu set: one publish lock per set, the new version
// built beside the live one and put in place in one atomic step, the
// replaced versions kept under hidden names.
//
// Two paths, chosen at each publish by what the file system can do:
//  - swap, where renameat2 takes RENAME_NOREPLACE and RENAME_EXCHANGE (local
//    file systems): the set directory SALES holds the tables, and a new
//    version is swapped with it in one rename;
//  - pointer, where it does not (NFS, SMB/CIFS, sshfs, bindfs, other FUSE
//    file systems), on a host that refuses to rename a directory that
//    others hold open (Windows), or where the set already has a pointer: every version is
//    a directory .SALES.vN of its own and SALES/.live names the live one
//    (see live_version.h); a new version is claimed with mkdir, written,
//    marked whole, and made live by renaming a new pointer over the old.
//    Nothing a runner holds open is ever renamed.
//
// Beside a set directory SALES, in its parent directory:
//   .SALES.lock        the publish lock (platform/host_dirs.h: an fcntl write
//                      lock on byte 0, or a LockFileEx lock past the pid, while
//                      a writer holds it); the file holds the holder's pid
//   .SALES.new.PID.N   swap: a version being written (removed when it fails)
//   .SALES.v1, .v2 ... swap: replaced versions, the highest the previous one;
//                      pointer: every version, the live one among them
//   .vrx-probe.PID.N.a and .b  two empty files while the rename flags are probed
// Every name starts with a dot, so no set lookup takes them for sets.
// A runner that has the old version's tables open keeps running on them;
// a replaced version is removed once no runner holds its tables, except the
// previous one, which stays for a rollback. On the pointer path a replaced
// version also stays for a minute after it stopped being live, so that a
// runner on another machine (whose open tables no lock shows here) that read
// the pointer just before can still open it.
//
// The fcntl lock does not reach across every network file system (it stays
// on one sshfs client), so the pointer path relies on it for nothing that
// keeps the set whole: versions are claimed by mkdir, which only one
// publisher wins, and a version left behind by a publisher that died is
// finished (when marked whole) or dropped (when not, after a minute) by the
// next publisher; until then a runner's start that finds the set's directory
// without pointer and tables reads the version marked whole (see
// version_left_behind in live_version.h).
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/host_dirs.h"
#include "sets/live_version.h"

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
  PublishLock(PublishLock&& other) noexcept = default;
  PublishLock& operator=(PublishLock&&) = delete;
  PublishLock(const PublishLock&) = delete;
  ~PublishLock() = default;

  // The set directory this lock guards (as given to acquire).
  const std::string& set_dir() const { return set_dir_; }

 private:
  PublishLock(LockFile file, std::string set_dir)
      : file_(std::move(file)), set_dir_(std::move(set_dir)) {}
  LockFile file_;
  std::string set_dir_;
};

// Which way a publish puts its version in place.
enum class PublishPath {
  kProbe,    // by what the file system can do, or the pointer the set has
  kSwap,     // renameat2 exchange of two directories
  kPointer,  // versions beside the set and a pointer in it
};

// How publish_set treats a set directory that already exists.
enum class PublishMode {
  kNewOnly,  // refuse (PublishRefused) when the set directory exists
  kReplace,  // swap the new version in; the old one becomes the previous version
};

// Calls write(new_dir) on a fresh hidden directory beside the set, carries
// over what runners wrote into the live version meanwhile (LASTARGS and the
// user's place, see carry_over.h), syncs its files, then puts it in place.
// A set name that is a symbolic link is published where the link points,
// and the link stays. When the new version holds what the live one holds,
// nothing is published and false is returned. When write throws, or a step
// fails, the new directory is removed, the set is untouched and the
// exception propagates. `lock` must guard `set_dir`.
bool publish_set(const PublishLock& lock, const std::string& set_dir, PublishMode mode,
                 const std::function<void(const std::string& new_dir)>& write,
                 PublishPath path = PublishPath::kProbe);

// Puts the previous version back in place; the version it replaces becomes
// the previous one in turn, so a second rollback undoes the first.
// PublishRefused when there is none.
void rollback_set(const PublishLock& lock, const std::string& set_dir,
                  PublishPath path = PublishPath::kProbe);

// The way a publish of `set_dir` goes: `asked` unless it is kProbe; else by
// pointer where the set has a pointer (or a bad one), where the host cannot
// rename a directory that runners hold open and the set exists (a new set
// is put in place by one rename), or where the file system cannot swap two
// directories in one rename (`flags_work` is asked last, since it probes);
// else by swap.
PublishPath choose_publish_path(PublishPath asked, LiveVersion::Kind live, bool set_exists,
                                bool host_renames_open_dirs,
                                const std::function<bool()>& flags_work);
// choose_publish_path for the set directory `set_dir` on this host and its
// file system.
PublishPath publish_path_for(const std::string& set_dir, PublishPath asked = PublishPath::kProbe);

// Whether renameat2 takes its flags in the directory `dir` (two empty files
// are made there and removed again).
bool rename_flags_work(const std::string& dir);

// The kept versions of a set, host paths, oldest first.
std::vector<std::string> kept_versions(const std::string& set_dir);

// Whether a runner holds the tables of the set directory `dir` open.
bool set_in_use(const std::string& dir);

}  // namespace qv
