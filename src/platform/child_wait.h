// Waiting for a child process: the one routine that the driver and the
// printer use (child_wait.cpp on POSIX, child_wait_win32.cpp on Windows).
//
// POSIX: a wait interrupted by a signal (EINTR) waits again. When the
// system has no such child (ECHILD: SIGCHLD was ignored when the program
// started, so the kernel reaped the child itself), the wait ends at once with
// the status unknown instead of asking again for ever.
// Windows: the child is its process handle; the wait is WaitForSingleObject,
// the status its exit code (GetExitCodeProcess), and the handle is closed
// once the child has been waited for.
#pragma once

#ifdef _WIN32
namespace qv {
using ChildId = void*;  // the process handle
}  // namespace qv
#else
#include <sys/types.h>
namespace qv {
using ChildId = pid_t;
}  // namespace qv
#endif

namespace qv {

struct ChildEnd {
  bool known = false;  // false: the status could not be learnt (ECHILD)
  int status = 0;      // the waitpid status word (Windows: the exit code) when known
};

// Waits until `pid` ends. With `continue_stopped`, a child stopped by a
// signal (Ctrl-Z, SIGSTOP) is sent SIGCONT at once and waited for again:
// a caller without job control cannot bring it back otherwise.
// (Windows has no stopped children: the flag changes nothing there.)
ChildEnd wait_child(ChildId child, bool continue_stopped = false);

// The status as a shell reports it: the exit code, or 128 plus the number
// of the signal that ended the child (POSIX); `unknown` when it was not
// learnt.
int shell_status(const ChildEnd& end, int unknown);

}  // namespace qv
