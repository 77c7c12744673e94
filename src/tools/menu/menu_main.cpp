// menu: the driver. Starts the runner, runs the hand-off batch it leaves,
// and starts it again, until the runner leaves a farewell.
//
//   menu [SET [x]]     the words go to vrx unchanged on the first start;
//                      later starts pass the set name alone, so that the
//                      runner resumes where the user left it
//
// QUORVANE_VRX names the runner (default: vrx beside this program, else on
// PATH); QUORVANE_BATCHDIR the directory where the runner leaves its
// hand-off files in LAN batch mode (default: the start directory).
#include <limits.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/dos_fs.h"
#include "platform/host_file.h"
#include "tools/menu/batch.h"

namespace {

std::string current_dir() {
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf) ? buf : "/";
}

std::string runner_path() {
  if (const char* v = std::getenv("QUORVANE_VRX")) return v;
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    std::string dir(self, static_cast<size_t>(n));
    dir = dir.substr(0, dir.rfind('/'));
    const std::string beside = dir + "/vrx";
    if (::access(beside.c_str(), X_OK) == 0) return beside;
  }
  return "vrx";
}

// Runs `argv` in `dir` with the terminal; returns its exit status.
int spawn(const std::vector<std::string>& argv, const std::string& dir) {
  const pid_t pid = ::fork();
  if (pid < 0) return 127;
  if (pid == 0) {
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGQUIT, SIG_DFL);
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    std::fprintf(stderr, "menu: cannot run %s\n", args[0]);
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// The words for the starts after the first: the set name alone.
std::vector<std::string> restart_words(const std::vector<std::string>& words) {
  if (words.empty() || words[0].empty() || words[0][0] == '/' || words[0][0] == '-') return {};
  return {words[0]};
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGINT, SIG_IGN);  // the runner and the commands get Ctrl-C, not the driver
  ::signal(SIGQUIT, SIG_IGN);
  const std::string start = current_dir();
  const char* bd = std::getenv("QUORVANE_BATCHDIR");
  const std::string batch_dir = bd ? bd : start;
  const std::string vrx = runner_path();
  std::vector<std::string> words(argv + 1, argv + argc);

  std::string error;
  const char* spec = std::getenv("QUORVANE_DRIVES");
  auto drives = qv::DosFs::parse_drives(spec ? spec : "", start, &error);
  if (!drives) {
    std::fprintf(stderr, "menu: QUORVANE_DRIVES: %s\n", error.c_str());
    return 2;
  }
  for (;;) {
    const std::string choice1 = batch_dir + "/choice1.bat";
    const std::string choice2 = batch_dir + "/choice2.bat";
    ::unlink(choice1.c_str());
    ::unlink(choice2.c_str());
    std::vector<std::string> cmd{vrx};
    cmd.insert(cmd.end(), words.begin(), words.end());
    const int status = spawn(cmd, start);
    if (status != 0) return status;
    auto text = qv::read_whole_file(choice1);
    if (!text) {
      std::fprintf(stderr, "menu: the runner left no %s\n", choice1.c_str());
      return 1;
    }
    qv::DosFs fs(*drives, batch_dir);
    qv::batch::Host host;
    host.fs = &fs;
    host.print = [](std::string_view s) {
      std::fwrite(s.data(), 1, s.size(), stdout);
      std::fflush(stdout);
    };
    host.shell = [](const std::string& command, const std::string& dir) {
      return spawn({"/bin/sh", "-c", command}, dir);
    };
    host.read_batch = [&](std::string_view) { return qv::read_whole_file(choice2); };
    qv::batch::run(host, *text);
    if (qv::batch::is_farewell(*text)) return 0;
    words = restart_words(words);
  }
}
