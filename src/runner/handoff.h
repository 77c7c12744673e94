// The hand-off: the batch files the runner leaves for the driver, and the
// steps before every hand-off from the menu loop.
//
// The runner never runs a command itself. Every normal end leaves
// choice1.bat (and choice2.bat for a command with arguments) in the batch
// directory; the driver runs it and starts the runner again. Four kinds:
//
//   no-set batch   "echo off" CRLF "cls" CRLF
//                  "echo There is no SET menu set defined..." CRLF "cd \" CRLF
//   leave batch    "echo off" CRLF "cls" CRLF
//                  "echo Type MENU to redisplay the menus..." CRLF "cd \" CRLF
//                  (for any set but DEFAULT: "echo Type MENU SET to ...")
//   command batch  the item's command text, exactly as stored
//   with arguments choice1.bat: "choice2 " + the typed arguments, trimmed;
//                  choice2.bat: the item's command text
//
// Each file holds exactly its text and then one byte 26. The order of a
// hand-off from the menu loop: RESETSTUFF (settings saved while the set
// directory is current), CHGTOLOCAL, the files (for a pair: the old
// choice1.bat removed, choice2.bat, then choice1.bat), close, end.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/session.h"

namespace qv {

std::string no_set_batch(std::string_view set_name);
std::string leave_batch(std::string_view display_name);
std::string args_batch(std::string_view typed_args);

// Writes one hand-off file in the current directory. A write that fails
// leaves no file of that name (never the previous run's command).
void write_handoff(Session& s, std::string_view file_name, std::string_view text);

// The host directory of this hand-off's files, first match: the session's
// QUORVANE_BATCHDIR; in LAN batch mode the batch directory of the settings
// (CHGTOLOCAL); the default batch directory of the user's; else `mdir` made
// current by CHGTOLOCAL. Nothing when the user cancelled the hand-off at
// CHGTOLOCAL's error.
std::optional<std::string> batch_dir_for(Session& s, std::string_view mdir);

// Writes choice1.bat (and choice2.bat) into `dir` and reports to the driver
// where they are and which file holds the position just saved, or why they
// could not be written.
void leave_files(Session& s, const std::string& dir, const std::string& position,
                 const std::string& choice1, const std::optional<std::string>& choice2);

// CHGTOLOCAL: makes the batch directory current. In LAN batch mode the
// directory XBATCHDIR (default "\vrx", not saved) on drive XBATCHDRIV,
// created when missing; otherwise `mdir` when not empty. When the directory
// cannot be created the user is told and presses a key (kept in DUMMY);
// false when that key was Esc, which cancels the hand-off.
bool CHGTOLOCAL(Session& s, std::string_view mdir);

// RESETSTUFF: the wait notice, the mouse translator stopped and the
// settings saved (not in network-run mode).
void RESETSTUFF(Session& s, int fromeditor);

// A whole hand-off from the menu loop: RESETSTUFF, CHGTOLOCAL(".."),
// choice1.bat (and choice2.bat when given), tables closed, the end.
//
// When the LAN batch directory cannot be created, the user sees why and
// presses a key. Esc there cancels the hand-off: nothing is written, the set
// directory is current again, the mouse translator back on, and this returns
// so that the menu loop goes on; any other key writes the files into the
// current directory of the batch drive.
void hand_off(Session& s, int fromeditor, const std::string& choice1,
              const std::optional<std::string>& choice2 = std::nullopt);

}  // namespace qv
