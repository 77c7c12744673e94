// DOSERROR() codes for host errors.
#include "runtime/dos_error.h"

#include <cerrno>

namespace qv {

// Folds host errno values into a few DOS codes, several to one; any value not listed, 0 included,
// becomes 29.
int dos_error_from_errno(int err) {
  switch (err) {
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return 5;
    case EAGAIN:
    case EBUSY: return 32;
    default: return 29;
  }
}

}  // namespace qv
