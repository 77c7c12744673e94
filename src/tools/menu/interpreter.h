// The driver's command interpreter on Windows: the hand-off batch runs in
// the system's own interpreter, as
//
//   "%COMSPEC%" /d /v:off /c choice1.bat
//
// in the batch directory: /d runs no AutoRun command of the registry,
// /v:off keeps delayed expansion off whatever the registry says, so that
// choice1.bat calls choice2.bat with %1..%9 as the runner wrote them. COMSPEC
// comes from the environment, else C:\Windows\System32\cmd.exe; a COMSPEC
// that is not an absolute path ending in .exe, or that holds a quote, is not
// used (the default stands). The driver has checked the batch's bytes
// against the runner's report before it runs it. The command line is built
// on every system; running it only on Windows (interpreter_win32.cpp).
#pragma once

#include <string>

namespace qv::driver {

inline constexpr const char* kDefaultInterpreter = "C:\\Windows\\System32\\cmd.exe";

// The interpreter's path for the value of COMSPEC (nullptr: unset).
std::string interpreter_path(const char* comspec);

// The whole command line for that interpreter.
std::string interpreter_command_line(const std::string& interpreter);

#ifdef _WIN32
// Runs choice1.bat of `batch_dir` in the interpreter and waits for it: the
// interpreter's exit status, or -1 (errno set) when it could not start.
int run_interpreter(const std::string& interpreter, const std::string& batch_dir);
#endif

}  // namespace qv::driver
