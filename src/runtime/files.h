// File services of the runtime: whole-text writes and existence tests, in
// the current directory of the DOS drive layer.
#pragma once

#include <string_view>

#include "platform/dos_fs.h"

namespace qv {

// MEMOWRIT: creates or replaces `name` with `text` followed by one byte 26.
// Returns true when all of it was written. A write that fails never leaves an
// old or partial file of that name behind: the hand-off files are run by the
// driver, and a stale one would run the wrong command.
bool memowrit(const DosFs& fs, std::string_view name, std::string_view text);

// FILE(): whether a file of that name exists; names match without regard to case.
bool file_exists(const DosFs& fs, std::string_view name);

}  // namespace qv
