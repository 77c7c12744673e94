// menu: the driver. Starts the runner, runs the hand-off batch it leaves,
// and starts it again, until the runner leaves a farewell.
//
//   menu [--sets DIR] [SET [x]]  the words go to vrx unchanged on the first
//                                start; later starts pass the set name alone,
//                                so that the runner resumes where the user
//                                left it
//   menu --help | --version
//
// The start directory is --sets DIR, else QUORVANE_SETS, else the current
// directory; every command runs there. QUORVANE_VRX names the runner
// (default, and always for a login shell: vrx beside this program, else on
// PATH). As a login shell
// (-menu) it reads /etc/default/quorvane (tools/menu/driver_options.h).
// The runner reports where it left its batch (platform/handoff_report.h);
// the driver runs only a batch that passes the checks of
// tools/menu/handoff_check.h. QUORVANE_AUDIT=1 logs each hand-off run;
// after a command that failed the driver says so and waits for a key,
// unless QUORVANE_PAUSE=0. Started as pause or cls (the links of
// tools/menu/command_tools.h), it does that command's work instead.
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audit_log.h"
#include "platform/child_wait.h"
#include "platform/cp437.h"
#include "platform/dos_fs.h"
#include "platform/handoff_report.h"
#include "platform/host_file.h"
#include "platform/prologue.h"
#include "platform/user_dirs.h"
#include "tools/menu/audit_line.h"
#include "tools/menu/batch.h"
#include "tools/menu/command_tools.h"
#include "tools/menu/driver_options.h"
#include "tools/menu/handoff_check.h"
#include "tools/menu/terminal_modes.h"

#ifndef QV_VERSION
#define QV_VERSION "unknown"
#endif

namespace {

using qv::driver::Options;

constexpr const char* kUsage =
    "usage: menu [--sets DIR] [SET [x]]\n"
    "Runs the menus of the menu set SET (default DEFAULT) from the directory of\n"
    "the sets (DIR, else QUORVANE_SETS, else the current directory): starts vrx,\n"
    "runs the command picked, and starts vrx again, until the menus are left.\n"
    "As a login shell it reads /etc/default/quorvane. Environment: QUORVANE_SETS,\n"
    "QUORVANE_BATCHDIR, QUORVANE_NETWORK=1, QUORVANE_AUDIT=1, QUORVANE_PAUSE=0,\n"
    "QUORVANE_DRIVES, QUORVANE_VRX. See menu(1).\n";

constexpr const char* kDefaultsFile = "/etc/default/quorvane";

// The runner: QUORVANE_VRX, except for a login shell, whose user must not
// choose another program to run in the menus' place.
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

void default_signals() {
  for (int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD, SIGPIPE})
    ::signal(sig, SIG_DFL);
}

// Runs `argv` in `dir` with the terminal; `report_fd` is handed to the
// child as QUORVANE_HANDOFF_FD, `path_front` goes in front of its PATH. A
// child stopped with Ctrl-Z is continued at once: a menu has no job control
// to bring it back.
qv::ChildEnd spawn(const std::vector<std::string>& argv, const std::string& dir, int report_fd = -1,
                   const std::string& path_front = "") {
  const pid_t pid = ::fork();
  if (pid < 0) return {};
  if (pid == 0) {
    default_signals();
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    if (report_fd >= 0)
      ::setenv(qv::kHandoffFdVariable, std::to_string(report_fd).c_str(), 1);
    else
      ::unsetenv(qv::kHandoffFdVariable);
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
  return qv::wait_child(pid, /*continue_stopped=*/true);
}

// The words for the starts after the first: the set name alone.
std::vector<std::string> restart_words(const std::vector<std::string>& words) {
  if (words.empty() || words[0].empty() || words[0][0] == '/' || words[0][0] == '-') return {};
  return {words[0]};
}

// Reads what the runner reported, without waiting: it has ended.
std::optional<qv::HandoffReport> read_report(int fd) {
  std::string text;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  return qv::decode_report(text);
}

std::string login_name() {
  const uid_t uid = ::geteuid();
  std::string number = std::to_string(uid);
  if (const passwd* pw = ::getpwuid(uid); pw && pw->pw_name)
    return pw->pw_name + ("(" + number + ")");
  return number;
}

// A login environment may lack HOME; the runner needs it for the user's
// own directories.
void complete_environment() {
  if (std::getenv("HOME")) return;
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir) ::setenv("HOME", pw->pw_dir, 1);
}

struct Cycle {
  std::string start;
  std::string expected_dir;
  std::string vrx;
  qv::DosFs::DriveMap drives;
  bool audit = false;
  bool pause = false;
};

// A script: its text in a private file of the batch directory, run with
// the typed words as its arguments and the driver's pause and cls on its
// PATH, then removed.
int run_script(const qv::driver::Batch& batch, const std::string& tools, const std::string& text,
               const std::vector<std::string>& args, const std::string& dir) {
  std::string error;
  const auto file = qv::driver::write_script(batch.dir, text, &error);
  if (!file) {
    std::fprintf(stderr, "menu: cannot write the script into %s: %s\n", batch.dir.c_str(),
                 error.c_str());
    return 126;
  }
  std::vector<std::string> argv{*file};
  argv.insert(argv.end(), args.begin(), args.end());
  const int status = qv::shell_status(spawn(argv, dir, -1, tools), 0);
  ::unlink(file->c_str());
  return status;
}

// Runs the batch of this cycle; the status of its last command.
int run_batch(const Cycle& c, const qv::driver::Batch& batch) {
  qv::DosFs fs(c.drives, c.start);
  const qv::driver::ToolDir tools(batch.dir);
  qv::batch::Host host;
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
    return qv::shell_status(spawn({"/bin/sh", "-c", command}, dir), 0);
  };
  host.script = [&](const std::string& text, const std::vector<std::string>& args,
                    const std::string& dir) {
    return run_script(batch, tools.path(), text, args, dir);
  };
  host.read_batch = [&](std::string_view) { return batch.choice2; };
  return qv::batch::run(host, batch.choice1);
}

int run_cycles(const Cycle& c, std::vector<std::string> words) {
  std::string last_dir;
  qv::driver::TerminalModes modes;
  for (;;) {
    for (const std::string& dir : {c.expected_dir, last_dir}) {
      if (dir.empty()) continue;
      if (auto problem = qv::driver::clear_old_batch(dir)) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return 1;
      }
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
      std::fprintf(stderr, "menu: %s\n", std::strerror(errno));
      return 1;
    }
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    std::vector<std::string> cmd{c.vrx};
    cmd.insert(cmd.end(), words.begin(), words.end());
    modes.save();
    timespec since{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &since);
    const int child_fd = ::fcntl(fds[1], F_DUPFD, 3);  // without close-on-exec, for the runner
    const qv::ChildEnd end = spawn(cmd, c.start, child_fd);
    ::close(child_fd);
    ::close(fds[1]);
    if (end.known && WIFSIGNALED(end.status)) modes.restore();
    const int status = qv::shell_status(end, 0);
    if (status != 0) {
      ::close(fds[0]);
      return status;
    }
    const auto report = read_report(fds[0]);
    ::close(fds[0]);
    auto taken = qv::driver::take_batch(report, c.expected_dir, since, ::geteuid());
    if (auto* problem = std::get_if<std::string>(&taken)) {
      std::fprintf(stderr, "%s\n", problem->c_str());
      return 1;
    }
    const qv::driver::Batch& batch = std::get<qv::driver::Batch>(taken);
    last_dir = batch.dir;
    const int ran = run_batch(c, batch);
    if (c.audit)
      qv::audit_log("menu", qv::driver::audit_line(login_name(), qv::audit_terminal(), report->set,
                                                   report->position, batch, ran));
    switch (qv::batch::farewell_of(batch.choice1)) {
      case qv::batch::Farewell::kLeave: return 0;
      case qv::batch::Farewell::kNoSet: return 1;  // the set asked for does not exist
      case qv::batch::Farewell::kNone: break;
    }
    if (c.pause && ran != 0) qv::driver::wait_for_key(qv::driver::failure_line(ran).c_str());
    words = restart_words(words);
  }
}

// An audit asked for with no system log to take it: said once, at the start.
void warn_lost_audit(const Cycle& c) {
  if (c.audit && !qv::audit_reachable())
    std::fprintf(stderr,
                 "menu: QUORVANE_AUDIT=1, but there is no system log at /dev/log: the audit lines "
                 "are lost\n");
}

}  // namespace

// The one std::get below cannot throw: the other alternative returned first.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
  if (argc > 0)
    if (const auto status = qv::driver::run_as_tool(argv[0])) return *status;
  const Options o = qv::driver::parse_command_line(std::vector<std::string>(argv, argv + argc));
  switch (o.action) {
    case Options::Action::kHelp: std::fputs(kUsage, stdout); return 0;
    case Options::Action::kVersion: std::printf("menu (Quorvane) %s\n", QV_VERSION); return 0;
    case Options::Action::kRefuse: std::fprintf(stderr, "menu: %s\n", o.message.c_str()); return 1;
    case Options::Action::kRun: break;
  }
  std::string defaults_path = kDefaultsFile;
  if (const char* alt = std::getenv("QUORVANE_DEFAULTS"); alt && ::getuid() == 0)
    defaults_path = alt;
  std::string warning;
  qv::driver::apply_defaults(qv::driver::read_defaults(defaults_path, &warning), o.login);
  std::vector<std::string> words = o.words;
  if (o.login && words.empty())
    if (const char* set = std::getenv("QUORVANE_SET"); set && *set) words = {set};

  // The runner and the commands get Ctrl-C and Ctrl-Z, not the driver.
  for (int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU}) ::signal(sig, SIG_IGN);
  ::signal(SIGCHLD, SIG_DFL);  // started with it ignored, no exit status could be learnt
  complete_environment();

  Cycle c;
  const auto start = qv::prologue::enter_start_directory("menu", o.sets, "use --sets DIR");
  if (!start) return 1;
  c.start = *start;
  ::setenv("QUORVANE_SETS", c.start.c_str(), 1);  // the runner starts from the same place
  const qv::UserEnv env = qv::UserEnv::from_environment();
  if (const char* bd = std::getenv("QUORVANE_BATCHDIR"); bd && *bd) {
    c.expected_dir = bd[0] == '/' ? bd : c.start + "/" + bd;
  } else {
    std::string error;
    auto dir = qv::default_batch_dir(c.start, env, &error);
    if (!dir) {
      std::fprintf(stderr, "menu: no batch directory of your own: %s\n", error.c_str());
      return 1;
    }
    c.expected_dir = *dir;
  }
  const auto drives = qv::prologue::drives_from_environment("menu");
  if (!drives) return 2;
  c.drives = *drives;
  c.vrx = runner_path(o.login);
  c.audit = qv::audit_wanted(std::getenv("QUORVANE_AUDIT"));
  const char* pause = std::getenv("QUORVANE_PAUSE");
  c.pause = !(pause && std::string(pause) == "0");
  warn_lost_audit(c);
  const int status = run_cycles(c, words);
  // Said last, where the farewell's cleared screen leaves it in sight.
  if (!warning.empty()) std::fprintf(stderr, "menu: %s\n", warning.c_str());
  return status;
}
