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
// Every other line goes to /bin/sh -c in the current directory, with %1 ..
// %9 replaced by the batch parameters and %% by %. A parameter reaches the
// shell as one quoted word, never as shell syntax: what a user typed at an
// argument prompt is data, whatever characters it holds.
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
// commas, semicolons, equals signs or tabs; at most nine are used.
std::vector<std::string> parameters_of(std::string_view args);

// `line` with %1 .. %9 replaced by the parameters quoted for /bin/sh (a
// missing parameter is empty) and %% by a single %.
std::string expand(std::string_view line, const std::vector<std::string>& params);

// Whether `text` is one of the runner's farewell batches (the leave batch
// or the no-set batch), after which the driver stops.
bool is_farewell(std::string_view text);

// What running a batch touches: the terminal, the shell, the drives.
struct Host {
  DosFs* fs = nullptr;
  std::function<void(std::string_view)> print;                             // UTF-8 text
  std::function<int(const std::string&, const std::string&)> shell;        // command, host dir
  std::function<std::optional<std::string>(std::string_view)> read_batch;  // choice2.bat
  // Waits for one key; empty: one key read from the controlling terminal.
  std::function<void()> wait_key;
};

// One key read from the controlling terminal without echo; returns at once
// when there is none.
void wait_for_terminal_key();

// Runs the batch text with parameters; returns the status of the last
// shell command (0 when none ran).
int run(Host& host, std::string_view text, const std::vector<std::string>& params = {});

}  // namespace qv::batch
