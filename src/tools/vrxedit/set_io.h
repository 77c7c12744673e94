// The editor's side of whole-set files: the publish lock it holds for its
// run, checking a set, publishing the copy in memory
// whole (built beside the published set and swapped in), and writing the
// private working copy the editor's screens read.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/memvar.h"
#include "tools/vrxedit/edit_set.h"

namespace qv::edit {

// The publish lock of a set, held while the object lives.
class SetLock {
 public:
  // Throws PublishRefused naming the holder when another editor or a build
  // holds it, PublishFailed when the lock file cannot be made.
  static SetLock take(const std::string& set_dir);
  SetLock(SetLock&&) noexcept;
  SetLock& operator=(SetLock&&) noexcept;
  ~SetLock();

  struct Held;

 private:
  explicit SetLock(std::unique_ptr<Held> held);
  std::unique_ptr<Held> held_;
  friend void publish(const SetLock&, const std::string&, const EditSet&,
                      const std::vector<memvar::Record>&);
};

// Every broken invariant, one line each (warnings left out); `unreadable`
// when the set cannot be read at all.
struct SetFaults {
  std::vector<std::string> lines;
  bool unreadable = false;
};
SetFaults set_faults(const std::string& set_dir);
// Publishes the set whole: a kill at any moment leaves the old or the new
// version. When no item changed, the new version's item files are copies
// of the live version's. Throws (qv::Failure or std::exception) when it cannot be written;
// the published set is then as it was.
void publish(const SetLock& lock, const std::string& set_dir, const EditSet& set,
             const std::vector<memvar::Record>& settings);
// The set in `set_dir` read a record at a time, when it needs no repair:
// both tables there, each index agreeing with its table (walked whole),
// fields in the set writer's layout,
// no record marked deleted, a readable settings file, and the items' places
// and links whole (see EditSet::needs_repair). nullopt otherwise, or when it
// cannot be read: the set then goes through the full check.
std::optional<EditSet> open_sound_set(const std::string& set_dir);
// Copies the files of the set in `from` (tables, memos, indexes and
// settings.dat, found in any case) into the directory `to` (made when
// missing), replacing whatever files it held: the working copy, made from the version just
// published without writing the set again and without syncing (the copy is
// thrown away at the end of the run). Throws std::filesystem_error.
void copy_set_files(const std::string& from, const std::string& to);
// Writes tables, memo, indexes and settings.dat into the existing directory `dir`.
void write_set(const std::string& dir, const EditSet& set,
               const std::vector<memvar::Record>& settings);

}  // namespace qv::edit
