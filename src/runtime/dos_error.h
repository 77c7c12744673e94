// DOSERROR() codes for host errors: what the runner's open-error screen shows.
#pragma once

namespace qv {

// 2 file not found, 3 path not found, 4 too many open files, 5 access denied,
// 32 sharing violation (a lock held elsewhere), 29 write fault otherwise.
int dos_error_from_errno(int err);

}  // namespace qv
