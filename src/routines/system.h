// System routines: directories, drives and the processor, over the DOS drive
// layer. Each has a typed form and a frame form.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos_fs.h"
#include "runtime/registry.h"
#include "runtime/value.h"

namespace qv {

// Path arguments skip leading blanks and end at the first blank or NUL.
bool chdir_routine(DosFs& fs, std::string_view path_arg);
bool mkdir_routine(DosFs& fs, std::string_view path_arg);
bool isdir_routine(const DosFs& fs, std::string_view path_arg);
// CURDIR: drive letter, ":\" and the drive's current directory; "" when the
// drive does not exist. The drive is the first non-blank character of
// `drive_arg` (bit 5 cleared), or the current drive when there is none.
std::string curdir_routine(const DosFs& fs, std::string_view drive_arg);
// SETDRIVE: the first non-blank character (bit 5 cleared), when a letter
// naming a drive, becomes the current drive; anything else changes nothing.
void setdrive_routine(DosFs& fs, std::string_view drive_arg);
// CPUTYPE: every processor this runs on falls into the last class.
int cputype_routine();

}  // namespace qv
