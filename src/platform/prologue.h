// The start-up prologue that vrx, menu and vrxedit share: the start
// directory, the drive map and the terminal check. Each step prints its
// refusal on standard error as "<program>: <reason>" and says so by an
// empty result; the program then ends with its own status.
//
//   start directory   the directory named (menu's --sets), else
//                     QUORVANE_SETS, else the current directory; it is
//                     entered, and its name must be one the system can give
//                     (a directory removed under the shell has none: it is
//                     refused, never replaced by another)
//   drive map         QUORVANE_DRIVES over the start directory
//                     (DosFs::parse_drives says which forms it takes)
//   terminal          standard input and output a terminal, and TERM one
//                     that can address the cursor (Windows: standard input
//                     and output a console)
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_fs.h"

namespace qv::prologue {

// Prints "<program>: <reason>" on standard error.
void refuse(std::string_view program, const std::string& reason);

// Enters the start directory and returns its name. `named` is a directory
// given on the command line (empty: none); `other_way` is what the refusal
// of a nameless current directory suggests instead ("set QUORVANE_SETS").
std::optional<std::string> enter_start_directory(std::string_view program, std::string_view named,
                                                 std::string_view other_way);

// The host's steps of entering it (prologue_posix.cpp, prologue_win32.cpp):
// false or nullopt with errno set.
bool enter_directory(const std::string& dir);
std::optional<std::string> current_directory();

// The drive map of QUORVANE_DRIVES.
std::optional<DosFs::DriveMap> drives_from_environment(std::string_view program);

// Whether the screen can be drawn on standard output.
bool terminal_ready(std::string_view program);

// The whole prologue of a program that draws a screen (vrx, vrxedit): the
// start directory (QUORVANE_SETS or the current one), the terminal, the
// drive map; nullopt when a step refused.
struct Start {
  std::string dir;
  DosFs::DriveMap drives;
};
std::optional<Start> screen_program_start(std::string_view program);

}  // namespace qv::prologue
