// The owner, the mode and the file system of a directory.
#include <sys/stat.h>
#include <sys/vfs.h>

#include "platform/dir_sharing.h"

namespace qv {

std::optional<DirSharing> dir_sharing(const std::string& path, const UserId& uid) {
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
