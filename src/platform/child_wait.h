// Waiting for a child process: the one routine that the driver and the
// printer use.
//
// A wait interrupted by a signal (EINTR) waits again. When the system has no
// such child (ECHILD: SIGCHLD was ignored when the program started, so the
// kernel reaped the child itself), the wait ends at once with the status
// unknown instead of asking again for ever.
#pragma once

#include <sys/types.h>

namespace qv {

struct ChildEnd {
  bool known = false;  // false: the status could not be learnt (ECHILD)
  int status = 0;      // the waitpid status word when known
};

// Waits until `pid` ends. With `continue_stopped`, a child stopped by a
// signal (Ctrl-Z, SIGSTOP) is sent SIGCONT at once and waited for again:
// a caller without job control cannot bring it back otherwise.
ChildEnd wait_child(pid_t pid, bool continue_stopped = false);

// The status as a shell reports it: the exit code, or 128 plus the number
// of the signal that ended the child; `unknown` when it was not learnt.
int shell_status(const ChildEnd& end, int unknown);

}  // namespace qv
