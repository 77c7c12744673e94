// The driver on POSIX hosts: the runner by fork and exec, the hand-off run
// by the driver's own batch interpreter (tools/menu/batch.h).
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host_env.h"
#include "tools/menu/batch.h"
#include "tools/menu/command_tools.h"
#include "tools/menu/driver_host.h"

namespace qv::driver {
namespace {

void default_signals() {
  for (int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD, SIGPIPE})
    ::signal(sig, SIG_DFL);
}

// Runs `argv` in `dir` with the terminal; `report_fd` is handed to the
// child as QUORVANE_HANDOFF_FD, `path_front` goes in front of its PATH. A
// child stopped with Ctrl-Z is continued at once: a menu has no job control
// to bring it back.
ChildEnd spawn(const std::vector<std::string>& argv, const std::string& dir, int report_fd = -1,
               const std::string& path_front = "") {
  const pid_t pid = ::fork();
  if (pid < 0) return {};
  if (pid == 0) {
    default_signals();
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    if (report_fd >= 0)
      ::setenv(kHandoffFdVariable, std::to_string(report_fd).c_str(), 1);
    else
      ::unsetenv(kHandoffFdVariable);
    if (!path_front.empty()) {
      const char* path = std::getenv("PATH");
      ::setenv("PATH", (path_front + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    std::fprintf(stderr, "menu: cannot run %s: %s\n", args[0], std::strerror(errno));
    ::_exit(127);
  }
  return wait_child(pid, /*continue_stopped=*/true);
}

// A script: its text in a private file of the batch directory, run with
// the typed words as its arguments and the driver's pause and cls on its
// PATH, then removed.
int run_script(const Handoff& batch, const std::string& tools, const std::string& text,
               const std::vector<std::string>& args, const std::string& dir) {
  std::string error;
  const auto file = write_script(batch.dir, text, &error);
  if (!file) {
    std::fprintf(stderr, "menu: cannot write the script into %s: %s\n", batch.dir.c_str(),
                 error.c_str());
    return 126;
  }
  std::vector<std::string> argv{*file};
  argv.insert(argv.end(), args.begin(), args.end());
  const int status = shell_status(spawn(argv, dir, -1, tools), 0);
  ::unlink(file->c_str());
  return status;
}

}  // namespace

std::string runner_path(bool login) {
  if (const char* v = std::getenv("QUORVANE_VRX"); v && !login) return v;
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    std::string dir(self, static_cast<size_t>(n));
    dir = dir.substr(0, dir.rfind('/'));
    std::string beside = dir + "/vrx";
    if (::access(beside.c_str(), X_OK) == 0) return beside;
  }
  return "vrx";
}

void leave_interrupts_to_children() {
  for (int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU}) ::signal(sig, SIG_IGN);
  ::signal(SIGCHLD, SIG_DFL);  // started with it ignored, no exit status could be learnt
}

void complete_environment() {
  if (std::getenv("HOME")) return;
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir)
    host::set_variable("HOME", pw->pw_dir);
}

std::string login_name() {
  const uid_t uid = ::geteuid();
  std::string number = std::to_string(uid);
  if (const passwd* pw = ::getpwuid(uid); pw && pw->pw_name)
    return pw->pw_name + ("(" + number + ")");
  return number;
}

std::string failure_line(int status) {
  std::string why;
  if (status == 127) why = " (the command was not found)";
  if (status == 126) why = " (the command could not be run)";
  return "The command ended with status " + std::to_string(status) + why +
         ". Press a key to return to the menus...";
}

std::string defaults_file() { return "/etc/default/quorvane"; }
bool may_choose_defaults() { return ::getuid() == 0; }

timespec start_time() {
  timespec since{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &since);
  return since;
}

ChildEnd run_runner(const std::vector<std::string>& argv, const std::string& dir,
                    ReportPipe& report) {
  const ChildEnd end = spawn(argv, dir, static_cast<int>(report.child_end()));
  report.close_child_end();
  return end;
}

bool ended_abnormally(const ChildEnd& end) { return end.known && WIFSIGNALED(end.status); }

int run_handoff(const Handoff& batch, const DosFs::DriveMap& drives, const std::string& start) {
  DosFs fs(drives, start);
  const ToolDir tools(batch.dir);
  batch::Host host;
  host.fs = &fs;
  host.tools = tools.path();
  host.print = [](std::string_view s) {
    std::fwrite(s.data(), 1, s.size(), stdout);
    std::fflush(stdout);
  };
  host.warn = [](std::string_view s) {
    std::fflush(stdout);
    std::fwrite(s.data(), 1, s.size(), stderr);
  };
  host.shell = [](const std::string& command, const std::string& dir) {
    return shell_status(spawn({"/bin/sh", "-c", command}, dir), 0);
  };
  host.script = [&](const std::string& text, const std::vector<std::string>& args,
                    const std::string& dir) {
    return run_script(batch, tools.path(), text, args, dir);
  };
  host.read_batch = [&](std::string_view) { return batch.choice2; };
  return batch::run(host, batch.choice1);
}

}  // namespace qv::driver
