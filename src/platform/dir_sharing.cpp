// The file systems that keep locks to each client.
#include "platform/dir_sharing.h"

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

}  // namespace qv
