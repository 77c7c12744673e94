// The owner and who may write a directory, from its DACL. File shares pass
// byte-range locks (LockFileEx) between the machines that use them, so no
// directory keeps its locks local.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "platform/dir_sharing.h"
#include "platform/win32_security.h"
#include "platform/win32_text.h"

namespace qv {

std::optional<DirSharing> dir_sharing(const std::string& path, const UserId& uid) {
  const DWORD a = ::GetFileAttributesW(win32::widen(path).c_str());
  if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY) == 0) return std::nullopt;
  const auto facts = win32::path_access_facts(path, uid, /*follow_links=*/true);
  if (!facts) return std::nullopt;
  DirSharing d;
  d.users_own = facts->owner_is_user;
  d.others_can_write = facts->others_can_write;
  d.locks_stay_local = false;
  return d;
}

}  // namespace qv
