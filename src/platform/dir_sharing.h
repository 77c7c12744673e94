// Who besides the user can reach a directory: its owner, its mode bits, and
// whether its file system passes file locks between the machines that mount
// it. A runner learns of the others on a set only through the locks they
// hold on its tables, so where locks stay on each client it cannot.
//
// File systems measured (bench/lock_passing.py: a lock taken through one
// mount, asked for through a second mount of the same directory) to keep
// fcntl locks to each client, by the f_type that statfs gives:
//
//   0x65735546  FUSE (sshfs, bindfs, smbnetfs and every other FUSE mount)
//
// Other network file systems are known by type but were not measured here;
// they count as passing locks, as their clients are meant to.
//
// On Windows (dir_sharing_win32.cpp) the owner and who may write come from
// the directory's DACL (platform/win32_security.h); file shares pass
// byte-range locks between clients, so locks never stay local there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/user_id.h"

namespace qv {

// Whether a file system of this statfs type keeps fcntl locks to each client.
bool locks_stay_local(uint32_t fs_type);

struct DirSharing {
  bool users_own = false;         // the directory belongs to the user
  bool others_can_write = false;  // its group or everyone may write it
  bool locks_stay_local = false;  // its file system keeps locks to each client
};

// The facts of `path` for the user `uid`; nullopt when it cannot be looked at.
std::optional<DirSharing> dir_sharing(const std::string& path, const UserId& uid);

}  // namespace qv
