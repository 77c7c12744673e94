// Status of the most recent file operations, read by the open-error handler.
#pragma once

namespace qv {

struct RuntimeStatus {
  int dos_error = 0;       // DOSERROR(): OS error of the last failed open or create
  bool net_error = false;  // NETERR(): the last USE or APPEND BLANK met another user's lock
};

}  // namespace qv
