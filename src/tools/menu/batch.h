// The batch dialect that the runner's hand-off files are written in, and a
// small interpreter for it on a POSIX host.
//
// A batch is text lines ending in CR LF (a lone LF also ends a line); a byte
// 26 ends the batch. The interpreter knows:
//
//   @line                 the line without its echo (the "@" is dropped)
//   echo off | echo on    command echo off / on
//   echo TEXT, echo.      prints TEXT (or an empty line)
//   rem ...               nothing
//   cls                   clears the screen
//   cd DIR, chdir DIR     changes directory (DOS paths, any case)
//   X:                    makes drive X current
//   choice2 ARGS          runs choice2.bat with ARGS as %1 .. %9
//   pause                 "Press any key to continue . . ." and waits for a key
//
// The lines above are never shell-parsed; %1 .. %9 in echo, cd, chdir and a
// drive line are the typed words as they stand. A cd or drive change that
// fails ends the batch with a line naming the directory (status 1).
// Every other line goes to /bin/sh -c in the current directory, with %1 ..
// %9 replaced by the batch parameters and %% by %, after the shell functions
// pause and cls (which call the driver's small programs of those names). A
// parameter reaches the shell as one quoted word, never as shell syntax:
// what a user typed at an argument prompt is data, whatever it holds.
//
// A command whose first line begins with "#!" is a script instead: its text
// is run whole by its interpreter, with the parameters as its arguments
// ("$1" .. "$9" in a shell script); %N means nothing there.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_fs.h"

namespace qv::batch {

// The lines of a batch text, up to a byte 26.
std::vector<std::string> lines_of(std::string_view text);

// Batch parameters from an argument text: words separated by blanks,
// commas, semicolons, equals signs or tabs; a run in double quotes belongs
// to its word without the quotes (an unclosed one runs to the end, "" is
// an empty word); at most nine are used.
std::vector<std::string> parameters_of(std::string_view args);

// `line` with %1 .. %9 replaced by the parameters quoted for /bin/sh (a
// missing parameter is empty) and %% by a single %.
std::string expand(std::string_view line, const std::vector<std::string>& params);

// Whether `text` is one of the runner's farewell batches (the leave batch
// or the no-set batch), after which the driver stops, and which.
enum class Farewell { kNone, kLeave, kNoSet };
Farewell farewell_of(std::string_view text);
bool is_farewell(std::string_view text);

// Whether a command text is a script: its first line begins with "#!".
bool is_script(std::string_view text);
// A script's text for the host: up to the byte 26, each stored line break
// (CR LF) a line feed again, CP437 as UTF-8; nothing else is changed.
std::string script_text(std::string_view text);

// What running a batch touches: the terminal, the shell, the drives.
struct Host {
  DosFs* fs = nullptr;
  std::function<void(std::string_view)> print;                             // UTF-8 text
  std::function<int(const std::string&, const std::string&)> shell;        // command, host dir
  std::function<std::optional<std::string>(std::string_view)> read_batch;  // choice2.bat
  // Runs a script's text with its arguments (UTF-8) in a host directory.
  std::function<int(const std::string&, const std::vector<std::string>&, const std::string&)>
      script;
  // Waits for one key; empty: one key read from the controlling terminal.
  std::function<void()> wait_key;
  // Says what stopped a batch (a directory that cannot be entered); empty:
  // through print.
  std::function<void(std::string_view)> warn;
  // The directory of the driver's programs pause and cls, which the shell
  // functions of those names call ("" none).
  std::string tools;
};

// One key read from the controlling terminal without echo; returns at once
// when there is none.
void wait_for_terminal_key();

// Runs the batch text with parameters; returns the status of the last
// shell command (0 when none ran).
int run(Host& host, std::string_view text, const std::vector<std::string>& params = {});

}  // namespace qv::batch
