// The child-wait routine.
#include "platform/child_wait.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>

namespace qv {

ChildEnd wait_child(ChildId pid, bool continue_stopped) {
  const int flags = continue_stopped ? WUNTRACED : 0;
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, flags);
    if (r < 0) {
      if (errno == EINTR) continue;
      return {};  // ECHILD or no such child: nothing left to wait for
    }
    if (WIFSTOPPED(status)) {
      ::kill(pid, SIGCONT);
      continue;
    }
    return {true, status};
  }
}

int shell_status(const ChildEnd& end, int unknown) {
  if (!end.known) return unknown;
  if (WIFEXITED(end.status)) return WEXITSTATUS(end.status);
  if (WIFSIGNALED(end.status)) return 128 + WTERMSIG(end.status);
  return unknown;
}

}  // namespace qv
