// The printer command: spawned with the screen text on a pipe.
#include "platform/terminal/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/child_wait.h"
#include "platform/host_file.h"
#include "platform/trim.h"

// POSIX leaves declaring it to the program (glibc declares it only for
// _GNU_SOURCE).
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace qv::term {
namespace {

// Spawns `/bin/sh -c command` reading from `in_fd`, writing to /dev/null.
bool spawn_shell(const std::string& command, int in_fd, int close_fd, pid_t* pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_fd, 0);
  posix_spawn_file_actions_addclose(&actions, in_fd);
  posix_spawn_file_actions_addclose(&actions, close_fd);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The command gets default signal handling, whatever ours is.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGWINCH})
    sigaddset(&defaults, sig);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  const std::string sh = "/bin/sh";
  char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"),
                  const_cast<char*>(command.c_str()), nullptr};
  const int rc = ::posix_spawn(pid, sh.c_str(), &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return rc == 0;
}

}  // namespace

std::string screen_text(const ScreenBuffer& screen) {
  std::string out;
  for (int r = 0; r < screen.rows(); ++r) {
    out += trim_right(screen.row_utf8(r));
    out += '\n';
  }
  return out;
}

bool run_printer(const std::string& command, std::string_view text) {
  if (command.find_first_not_of(" \t") == std::string::npos) return false;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  pid_t pid = 0;
  if (!spawn_shell(command, fds[0], fds[1], &pid)) {
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  ::close(fds[0]);
  // A command that stops reading early must not kill us with SIGPIPE.
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, &old);
  // A command may stop reading and still succeed: its exit status decides.
  write_all(fds[1], text);
  ::close(fds[1]);
  ::sigaction(SIGPIPE, &old, nullptr);
  return shell_status(wait_child(pid), -1) == 0;
}

}  // namespace qv::term
