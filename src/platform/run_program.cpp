// Running a helper program with its output gathered and a time limit.
#include "platform/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "platform/child_wait.h"
#include "platform/host_file.h"

extern char** environ;

namespace qv {
namespace {

bool spawn(const std::vector<std::string>& argv, int in_fd, int out_fd, int close_fd, pid_t* pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in_fd >= 0)
    posix_spawn_file_actions_adddup2(&actions, in_fd, 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  posix_spawn_file_actions_adddup2(&actions, out_fd, 2);
  posix_spawn_file_actions_addclose(&actions, out_fd);
  posix_spawn_file_actions_addclose(&actions, close_fd);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const int rc = ::posix_spawn(pid, argv[0].c_str(), &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return rc == 0;
}

}  // namespace

ProgramRun run_program(const std::vector<std::string>& argv, int timeout_ms, size_t max_output,
                       int input_fd) {
  ProgramRun run;
  if (argv.empty()) return run;
  if (input_fd >= 0 && ::lseek(input_fd, 0, SEEK_SET) != 0) return run;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return run;
  pid_t pid = 0;
  if (!spawn(argv, input_fd, fds[1], fds[0], &pid)) {
    ::close(fds[0]);
    ::close(fds[1]);
    return run;
  }
  run.started = true;
  ::close(fds[1]);
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  char buf[4096];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      run.timed_out = true;
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const size_t room = max_output - std::min(max_output, run.output.size());
    run.output.append(buf, std::min(room, static_cast<size_t>(n)));
  }
  ::close(fds[0]);
  run.status = shell_status(wait_child(pid), -1);
  return run;
}

namespace {

std::string temp_dir() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

// A file open for reading and writing that no directory names.
int nameless_file() {
  const std::string dir = temp_dir();
#ifdef O_TMPFILE
  const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
#endif
  std::string templ = dir + "/qv-script.XXXXXX";
  const int named = ::mkostemp(templ.data(), O_CLOEXEC);  // mode 0600
  if (named < 0) return -1;
  ::unlink(templ.c_str());
  return named;
}

}  // namespace

NamelessTempFile::NamelessTempFile(const std::string& text) {
  const int fd = nameless_file();
  if (fd < 0) return;
  if (!write_all(fd, text)) {
    ::close(fd);
    return;
  }
  fd_ = fd;
}

NamelessTempFile::~NamelessTempFile() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace qv
