// Starting programs on Windows: the command line as the C runtime splits
// it, and CreateProcessW with a chosen directory, environment and handles.
// Built for Windows only.
//
// A program is always named by its path (lpApplicationName), so no search
// of the current directory or PATH can put another program in its place.
// Only the handles named in `inherit` (and the standard handles given) pass
// to the child.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/child_wait.h"

namespace qv::win32 {

// `argv` as one command line that the C runtime (CommandLineToArgvW) splits
// back into the same words: words with a blank, a tab or a quote, and empty
// words, in double quotes, with backslashes doubled before a quote.
std::wstring command_line(const std::vector<std::string>& argv);

struct ProcessStart {
  std::wstring program;       // the program's path
  std::wstring command_line;  // its whole command line, the program's name first
  std::string dir;            // the directory it starts in ("" the current one)
  // Variables set for the child (nullopt: removed); the rest as the parent's.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  // Standard handles (nullptr: the parent's own, the console's).
  void* std_in = nullptr;
  void* std_out = nullptr;
  void* std_err = nullptr;
  std::vector<void*> inherit;  // other handles the child gets
};

// The child started, or nullopt (errno set).
std::optional<ChildId> start_process(const ProcessStart& start);

// The environment block of this process with `env` applied, as
// CreateProcessW takes it (NAME=VALUE strings, each ended by a zero, and a
// zero after the last).
std::wstring environment_block(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& env);

}  // namespace qv::win32
