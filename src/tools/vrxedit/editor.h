// vrxedit's editor: a menu set read into memory, the runner's screens in
// edit mode over a private working copy of it, the command box on "/", and
// every accepted change published whole at once.
//
// The editor holds the set's publish lock for its whole run. Its screens
// read the working copy (a hidden directory beside the set, copied from the
// published version after each change), so the live colour preview never touches the
// published set, and users keep running the set while it is edited.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/dos_fs.h"
#include "store/session.h"
#include "tools/vrxedit/set_io.h"

namespace qv::edit {

// Where a set lives, for the host and for the runtime's file system.
struct SetPlace {
  std::string display;    // the set's name as the screens show it, upper case
  std::string host_dir;   // the set directory
  std::string work_host;  // the private working copy beside it
  std::string work_dos;   // the working copy as a path from the start directory
};
// The set `name` (a directory below the current directory of `fs`).
SetPlace place_set(const DosFs& fs, const std::string& name);

// One run of the editor: the faults of a damaged set and the offer to
// repair them, the question whether to create a missing set, then the menus
// until Quit. Returns the exit status: 0, 128 + a terminating signal, or 1
// when the set could not be read, repaired or created (the reason in
// `error`). `lock` is the set's publish lock, taken by the caller for a set
// that holds either table; for one that holds neither it is nullopt, and the
// editor takes it only once creating the set is agreed, so a No leaves no
// lock file behind.
int run_editor(Session& s, const SetPlace& place, std::optional<SetLock> lock,
               const std::vector<std::string>& contact, std::string* error = nullptr);

// The commands of the command box, in order; each starts on its first letter.
const std::vector<std::string>& command_names();

// The settings of the session as settings.dat holds them, with the position
// at the top menu.
std::vector<memvar::Record> settings_records(const Publics& p);

}  // namespace qv::edit
