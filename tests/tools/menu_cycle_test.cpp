// The driver's cycle with a stand-in runner: run the command it leaves,
// start it again with the set name alone, stop after the farewell; run
// nothing that this cycle's runner did not report writing, from a place
// that is not the user's own; keep the terminal and the child waits sound.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/temp_dir.h"

namespace {

using qv::test::TempDir;

// The stand-in runner: a shell script with `report DIR`, which tells the
// driver that the hand-off files are in DIR, and `farewell`, which leaves
// the farewell in the start directory and reports it.
void fake_runner(const TempDir& tmp, const std::string& body) {
  tmp.write("fake-vrx",
            "#!/bin/sh\n"
            "report() {\n"
            "  [ -z \"$QUORVANE_HANDOFF_FD\" ] ||\n"
            "    printf 'dir=%s\\nset=\\nposition=\\n' \"$1\" >&\"$QUORVANE_HANDOFF_FD\"\n"
            "}\n"
            "farewell() {\n"
            "  printf 'echo off\\r\\ncls\\r\\necho Type MENU SALES to redisplay the menus...\\r\\n"
            "cd \\\\\\r\\n\\032' > choice1.bat\n"
            "  report \"$PWD\"\n"
            "}\n" +
                body);
  ::chmod(tmp.at("fake-vrx").c_str(), 0755);
}

// Runs the driver in <tmp>/start (30 s at most); its exit status.
int run_menu(const TempDir& tmp, const std::string& args, const std::string& env = "") {
  const std::string cmd = "cd '" + tmp.at("start") + "' && " + env + " env QUORVANE_VRX='" +
                          tmp.at("fake-vrx") + "' timeout 30 '" QV_MENU_BINARY "' " + args +
                          " > '" + tmp.at("out.txt") + "' 2>&1 </dev/null";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(MenuCycle, RunsCommandsUntilTheFarewell) {
  TempDir tmp;
  tmp.mkdir("start");
  // The first start hands off a command with arguments, the second the farewell.
  fake_runner(tmp,
              "echo \"vrx $*\" >> ../log\n"
              "if [ ! -f ../second ]; then\n"
              "  touch ../second\n"
              "  printf 'choice2 hello world\\032' > choice1.bat\n"
              "  printf 'echo got %%2 >> ../log\\r\\n\\032' > choice2.bat\n"
              "  report \"$PWD\"\n"
              "else\n"
              "  farewell\n"
              "fi\n");
  EXPECT_EQ(run_menu(tmp, "sales x"), 0);
  EXPECT_EQ(tmp.read("log"), "vrx sales x\ngot world\nvrx sales\n");
  EXPECT_TRUE(contains(tmp.read("out.txt"), "Type MENU SALES to redisplay the menus..."));
}

TEST(MenuCycle, ARunnerThatCannotStartEndsTheDriverWithItsStatusAndMessage) {
  TempDir tmp;
  tmp.mkdir("start");
  fake_runner(tmp, "echo 'vrx: standard input and output must be a terminal' >&2\nexit 2\n");
  EXPECT_EQ(run_menu(tmp, "sales"), 2);
  EXPECT_EQ(tmp.read("out.txt"), "vrx: standard input and output must be a terminal\n");
}

TEST(MenuCycle, TheSetsDirectoryIsWhereTheRunnerAndTheCommandsStart) {
  TempDir tmp;
  tmp.mkdir("start");
  tmp.mkdir("sets");
  fake_runner(tmp,
              "pwd >> ../log\n"
              "if [ ! -f ../second ]; then\n"
              "  touch ../second; printf 'pwd >> ../log\\032' > choice1.bat; report \"$PWD\"\n"
              "else farewell; fi\n");
  const std::string sets = tmp.at("sets");
  for (const std::string& how : {"--sets '" + sets + "' sales", std::string("sales")}) {
    ::unlink(tmp.at("second").c_str());
    ::unlink(tmp.at("log").c_str());
    EXPECT_EQ(run_menu(tmp, how, how[0] == '-' ? "" : "QUORVANE_SETS='" + sets + "'"), 0) << how;
    EXPECT_EQ(tmp.read("log"), sets + "\n" + sets + "\n" + sets + "\n") << how;
  }
}

// Nothing runs that this cycle's runner did not report writing, nor from a
// place that is not the user's own: the driver names the directory and the
// reason and stops with status 1.
TEST(MenuCycle, ABatchThatIsNotTheRunnersOwnIsNeverRun) {
  struct Case {
    const char* what;
    std::string body;
    std::string message;
    bool root_only = false;
  };
  const std::string batch = "printf 'touch ../ran\\032' > ";
  const std::vector<Case> cases = {
      {"left without a report", batch + "choice1.bat\n", "wrote no batch into "},
      {"could not be written",
       batch + "choice1.bat\nprintf 'failed=choice1.bat in /x: Permission denied\\n' "
               ">&$QUORVANE_HANDOFF_FD\n",
       "could not write choice1.bat in /x: Permission denied"},
      {"stopped on the error screen",
       batch + "choice1.bat\nprintf 'error=index file corrupted\\nset=/srv/quorvane/sales\\n' "
               ">&$QUORVANE_HANDOFF_FD\n",
       "menu: the runner stopped on an error in set /srv/quorvane/sales: index file corrupted;"
       " nothing is run"},
      {"a directory others can write",
       "mkdir -m 777 ../open; chmod 777 ../open; cd ../open; " + batch +
           "choice1.bat; report \"$PWD\"\n",
       "/open: others can write it"},
      {"a linked directory",
       "mkdir ../real; ln -s real ../link; cd ../real; " + batch +
           "choice1.bat; report \"$(cd ..; pwd)/link\"\n",
       "/link: it is a symbolic link"},
      {"a linked batch", batch + "real.bat; ln -s real.bat choice1.bat; report \"$PWD\"\n",
       "choice1.bat: it is a symbolic link"},
      {"a batch of another user", batch + "choice1.bat; chown 65534 choice1.bat; report \"$PWD\"\n",
       "choice1.bat: it belongs to another user", true},
      {"a choice2.bat of another user",
       "printf 'choice2 a\\032' > choice1.bat; " + batch +
           "choice2.bat; chown 65534 choice2.bat; report \"$PWD\"\n",
       "choice2.bat: it belongs to another user", true},
  };
  for (const Case& c : cases) {
    if (c.root_only && ::geteuid() != 0) continue;
    TempDir tmp;
    tmp.mkdir("start");
    fake_runner(tmp, c.body);
    EXPECT_EQ(run_menu(tmp, "sales"), 1) << c.what;
    const std::string out = tmp.read("out.txt");
    EXPECT_TRUE(contains(out, c.message)) << c.what << ": " << out;
    EXPECT_TRUE(contains(out, "nothing is run") || contains(out, "not running")) << c.what;
    EXPECT_FALSE(tmp.exists("ran")) << c.what;
  }
}

// An old batch that the user cannot remove (a batch directory of root's,
// readable by all) is never run in place of the new one.
TEST(MenuCycle, AnOldBatchThatCannotBeRemovedStopsTheDriver) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the driver as another user";
  TempDir tmp;
  ::chmod(tmp.path().c_str(), 0755);
  tmp.mkdir("start");
  tmp.mkdir("batch");
  tmp.write("batch/choice1.bat", "echo STALE\x1a");
  fake_runner(tmp, "exit 0\n");
  const int status = run_menu(tmp, "sales",
                              "QUORVANE_BATCHDIR='" + tmp.at("batch") +
                                  "' HOME=/nonexistent setpriv --reuid=65534 "
                                  "--regid=65534 --clear-groups");
  EXPECT_EQ(status, 1);
  const std::string out = tmp.read("out.txt");
  EXPECT_TRUE(contains(
      out, "cannot remove the old choice1.bat in " + tmp.at("batch") + ": Permission denied"))
      << out;
  EXPECT_FALSE(contains(out, "STALE"));
}

TEST(MenuCycle, ACommandStoppedWithCtrlZIsContinuedAtOnce) {
  TempDir tmp;
  tmp.mkdir("start");
  fake_runner(tmp,
              "if [ ! -f ../second ]; then\n"
              "  touch ../second\n"
              "  printf 'kill -TSTP $$; touch ../resumed\\032' > choice1.bat; report \"$PWD\"\n"
              "else farewell; fi\n");
  EXPECT_EQ(run_menu(tmp, "sales"), 0);
  EXPECT_TRUE(tmp.exists("resumed"));
}

// Runs `argv` with SIGCHLD ignored, as some parents start programs; the
// exit status, or -1 when it had not ended after 30 seconds.
int run_with_sigchld_ignored(const std::string& dir, const std::vector<std::string>& argv,
                             const std::string& out) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGCHLD, SIG_IGN);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    if (!std::freopen(out.c_str(), "w", stdout)) ::_exit(126);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  for (int i = 0; i < 3000; ++i) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return -1;
}

TEST(MenuCycle, StartedWithSigchldIgnoredItStillWaitsForEachChild) {
  TempDir tmp;
  tmp.mkdir("start");
  fake_runner(tmp,
              "if [ ! -f ../second ]; then\n"
              "  touch ../second; printf 'echo ran\\032' > choice1.bat; report \"$PWD\"\n"
              "else farewell; fi\n");
  ::setenv("QUORVANE_VRX", tmp.at("fake-vrx").c_str(), 1);
  const int status =
      run_with_sigchld_ignored(tmp.at("start"), {QV_MENU_BINARY, "sales"}, tmp.at("out.txt"));
  ::unsetenv("QUORVANE_VRX");
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(contains(tmp.read("out.txt"), "ran\n"));
}

// A directory whose path is longer than the system can name: <tmp>/deep/...
std::string make_deep_dir(const TempDir& tmp) {
  const std::string part(200, 'd');
  std::string rel = "deep";
  tmp.mkdir("deep");
  const int back = ::open(".", O_RDONLY);
  if (::chdir(tmp.at("deep").c_str()) != 0) return "";
  for (int i = 0; i < 25; ++i) {
    ::mkdir(part.c_str(), 0755);
    if (::chdir(part.c_str()) != 0) break;
  }
  if (::fchdir(back) != 0) return "";
  ::close(back);
  return part;
}

// Runs `argv` in the deep directory with no way to name it; status.
int run_in_deep_dir(const TempDir& tmp, const std::string& part,
                    const std::vector<std::string>& argv) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(tmp.at("deep").c_str()) != 0) ::_exit(126);
    for (int i = 0; i < 25; ++i)
      if (::chdir(part.c_str()) != 0) ::_exit(126);
    if (!std::freopen(tmp.at("out.txt").c_str(), "w", stderr)) ::_exit(126);
    ::unsetenv("QUORVANE_SETS");
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MenuCycle, AStartDirectoryWithoutANameStopsBothProgramsWithAMessage) {
  TempDir tmp;
  const std::string part = make_deep_dir(tmp);
  ASSERT_FALSE(part.empty());
  fake_runner(tmp, "touch '" + tmp.at("ran") + "'\n");
  ::setenv("QUORVANE_VRX", tmp.at("fake-vrx").c_str(), 1);
  struct stat st;
  const bool root_batch_before = ::stat("/choice1.bat", &st) == 0;
  struct Case {
    std::string program;
    int status;
  };
  for (const Case& c : {Case{QV_MENU_BINARY, 1}, Case{QV_VRX_BINARY, 2}}) {
    EXPECT_EQ(run_in_deep_dir(tmp, part, {c.program, "sales"}), c.status) << c.program;
    EXPECT_TRUE(contains(tmp.read("out.txt"), "the current directory has no name")) << c.program;
  }
  ::unsetenv("QUORVANE_VRX");
  EXPECT_FALSE(tmp.exists("ran"));
  EXPECT_EQ(::stat("/choice1.bat", &st) == 0, root_batch_before);
  std::system(("rm -rf '" + tmp.at("deep") + "'").c_str());
}

TEST(MenuCycle, ACommandLineIsRefusedAndTheHelpAndVersionAreShown) {
  TempDir tmp;
  tmp.mkdir("start");
  fake_runner(tmp, "touch ../ran\n");
  struct Case {
    std::string args;
    int status;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"-c 'ls /'", 1, "menu: this login runs the menus only"},
      {"--help", 0, "usage: menu [--sets DIR] [SET [x]]"},
      {"--version", 0, "menu (Quorvane) "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_menu(tmp, c.args), c.status) << c.args;
    EXPECT_TRUE(contains(tmp.read("out.txt"), c.says)) << c.args;
  }
  // As a login shell, as sshd starts one for a remote command.
  const std::string login = "cd '" + tmp.at("start") + "' && QUORVANE_VRX='" + tmp.at("fake-vrx") +
                            "' bash -c \"exec -a -menu '" QV_MENU_BINARY "' -c 'ls /'\" > '" +
                            tmp.at("out.txt") + "' 2>&1";
  const int status = std::system(login.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_TRUE(contains(tmp.read("out.txt"), "runs the menus only"));
  EXPECT_FALSE(tmp.exists("ran"));
  for (const std::string word : {"--help", "--version"}) {
    const std::string cmd = "'" QV_VRX_BINARY "' " + word + " > '" + tmp.at("out.txt") + "'";
    EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0) << word;
    EXPECT_TRUE(contains(tmp.read("out.txt"), word == "--help" ? "usage: vrx" : "vrx (Quorvane) "));
  }
}

TEST(MenuCycle, ALoginShellTakesTheSetsAndTheSetFromTheDefaultsFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "the defaults file must be root's";
  TempDir tmp;
  tmp.mkdir("start");
  tmp.mkdir("sets");
  // A login shell runs the vrx beside it, whatever QUORVANE_VRX says.
  fake_runner(tmp, "echo \"vrx $* in $PWD\" >> ../log\nfarewell\n");
  tmp.mkdir("bin");
  std::filesystem::copy_file(QV_MENU_BINARY, tmp.at("bin/menu"));
  std::filesystem::copy_file(tmp.at("fake-vrx"), tmp.at("bin/vrx"));
  tmp.write("other-vrx", "#!/bin/sh\ntouch ../hijacked\n");
  ::chmod(tmp.at("other-vrx").c_str(), 0755);
  tmp.write("defaults", "# the menus of the office\nQUORVANE_SETS=" + tmp.at("sets") +
                            "\nQUORVANE_SET=\"sales\"\nPATH=/nowhere\n");
  ::chmod(tmp.at("defaults").c_str(), 0644);
  const std::string cmd = "cd / && QUORVANE_DEFAULTS='" + tmp.at("defaults") +
                          "' QUORVANE_SETS=/tmp QUORVANE_VRX='" + tmp.at("other-vrx") +
                          "' bash -c \"exec -a -menu '" + tmp.at("bin/menu") + "'\" > '" +
                          tmp.at("out.txt") + "' 2>&1";
  EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0) << tmp.read("out.txt");
  EXPECT_EQ(tmp.read("log"), "vrx sales in " + tmp.at("sets") + "\n");
  EXPECT_FALSE(tmp.exists("hijacked"));
}

// The driver on a pty: its output, and the terminal modes when it ended.
struct PtyRun {
  int status = -1;
  std::string output;
  termios modes{};
};

// Runs menu in <tmp>/start on a new pty with `env` added; when the output
// shows `when`, types `keys`.
PtyRun run_on_pty(const TempDir& tmp, const std::vector<std::string>& env,
                  const std::string& when = "", const std::string& keys = "") {
  PtyRun r;
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (::chdir(tmp.at("start").c_str()) != 0) ::_exit(126);
    ::setenv("QUORVANE_VRX", tmp.at("fake-vrx").c_str(), 1);
    for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
    ::execl(QV_MENU_BINARY, "menu", "sales", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  termios before{};
  bool typed = when.empty();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 100) > 0) {
      char buf[4096];
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n > 0) r.output.append(buf, static_cast<size_t>(n));
    }
    if (!typed && contains(r.output, when)) {
      typed = ::write(master, keys.data(), keys.size()) > 0;
    }
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
      // What the driver wrote just before it ended may still wait in the pty.
      char buf[4096];
      ssize_t n;
      pollfd rest{master, POLLIN, 0};
      while (::poll(&rest, 1, 50) > 0 && (n = ::read(master, buf, sizeof buf)) > 0)
        r.output.append(buf, static_cast<size_t>(n));
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      break;
    }
  }
  (void)before;
  ::tcgetattr(master, &r.modes);
  ::close(master);
  return r;
}

TEST(MenuCycle, ARunnerKilledOutrightLeavesTheTerminalAsItWas) {
  TempDir tmp;
  tmp.mkdir("start");
  fake_runner(tmp, "stty raw -echo; printf '\\033[?25l'; kill -KILL $$\n");
  const PtyRun r = run_on_pty(tmp, {});
  EXPECT_EQ(r.status, 128 + SIGKILL);
  EXPECT_TRUE(r.modes.c_lflag & ECHO);
  EXPECT_TRUE(r.modes.c_lflag & ICANON);
  EXPECT_TRUE(r.modes.c_oflag & OPOST);
  const size_t hidden = r.output.rfind("\x1b[?25l");
  const size_t shown = r.output.rfind("\x1b[?25h");
  EXPECT_TRUE(shown != std::string::npos && (hidden == std::string::npos || shown > hidden));
}

TEST(MenuCycle, WithPauseAFailedCommandWaitsForAKey) {
  TempDir tmp;
  tmp.mkdir("start");
  fake_runner(
      tmp,
      "if [ ! -f ../second ]; then\n"
      "  touch ../second; printf 'echo failing\\r\\nfalse\\032' > choice1.bat; report \"$PWD\"\n"
      "else farewell; fi\n");
  const PtyRun paused = run_on_pty(tmp, {"QUORVANE_PAUSE=1"}, "Press a key", "x");
  EXPECT_EQ(paused.status, 0);
  EXPECT_TRUE(contains(paused.output, "failing"));
  EXPECT_TRUE(contains(paused.output, "Press a key to return to the menus..."));
  ::unlink(tmp.at("second").c_str());
  const PtyRun plain = run_on_pty(tmp, {});
  EXPECT_EQ(plain.status, 0);
  EXPECT_FALSE(contains(plain.output, "Press a key"));
}

}  // namespace
