// The owner, the mode and the file system of a directory.
#include "platform/dir_sharing.h"

#include <sys/stat.h>
#include <sys/vfs.h>

#include <string_view>

namespace qv {
namespace {

// The network file systems by statfs type. Only those measured to keep
// fcntl locks to each client say so; the others are listed so that the
// next measurement has its place.
struct NetworkFs {
  uint32_t type;  // statfs f_type
  std::string_view name;
  bool locks_local;
};

constexpr NetworkFs kNetworkFs[] = {
    {0x65735546, "FUSE", true},  {0x6969, "NFS", false},      {0x517B, "SMB", false},
    {0xFF534D42, "CIFS", false}, {0xFE534D42, "SMB2", false}, {0x564C, "NCP", false},
    {0x73757245, "Coda", false}, {0x5346414F, "AFS", false},  {0x6B414653, "kAFS", false},
    {0x00C36400, "Ceph", false}, {0x47504653, "GPFS", false}, {0x01161970, "GFS2", false},
};

const NetworkFs* find_network_fs(uint32_t type) {
  for (const NetworkFs& fs : kNetworkFs)
    if (fs.type == type) return &fs;
  return nullptr;
}

}  // namespace

bool locks_stay_local(uint32_t fs_type) {
  const NetworkFs* fs = find_network_fs(fs_type);
  return fs && fs->locks_local;
}

std::optional<DirSharing> dir_sharing(const std::string& path, uid_t uid) {
  struct stat st {};
  struct statfs sf {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  if (::statfs(path.c_str(), &sf) != 0) return std::nullopt;
  DirSharing d;
  d.users_own = st.st_uid == uid;
  d.others_can_write = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  // The magic numbers are 32 bits wide; f_type is a signed word.
  d.locks_stay_local = locks_stay_local(static_cast<uint32_t>(sf.f_type));
  return d;
}

}  // namespace qv
