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
// driver that the hand-off files are in DIR (with the digests of the files
// found there), and `farewell`, which leaves
// the farewell in the start directory and reports it.
void fake_runner(const TempDir& tmp, const std::string& body) {
  tmp.write("fake-vrx",
            "#!/bin/sh\n"
            "report() {\n"
            "  [ -z \"$QUORVANE_HANDOFF_FD\" ] || {\n"
            "    printf 'dir=%s\\nset=\\nposition=\\n' \"$1\"\n"
            "    for f in choice1 choice2; do\n"
            "      [ ! -f \"$1/$f.bat\" ] ||\n"
            "        printf '%s=%s\\n' $f \"$(sha256sum < \"$1/$f.bat\" | cut -d' ' -f1)\"\n"
            "    done\n"
            "  } >&\"$QUORVANE_HANDOFF_FD\"\n"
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
  // `env` stands before the `env` command, so it can hold plain assignments or a whole wrapper,
  // such as setpriv, that then starts the rest as another user. The outer shell opens out.txt
  // before that wrapper runs, so the file is written with the rights of the test. Standard input
  // is /dev/null, so no terminal is involved.
  const std::string cmd = "cd '" + tmp.at("start") + "' && " + env + " env QUORVANE_VRX='" +
                          tmp.at("fake-vrx") + "' timeout 30 '" QV_MENU_BINARY "' " + args +
                          " > '" + tmp.at("out.txt") + "' 2>&1 </dev/null";
  const int status = std::system(cmd.c_str());
  // A driver that hangs shows up as 124, the status `timeout` gives when the time is up; -1 means
  // that the shell itself did not exit normally.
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
  // The log shows the whole cycle in order: the first start gets both words, the command gets
  // "world" as its second argument (%%2 in printf leaves %2 in the batch), and the next start gets
  // the set name without the "x".
  EXPECT_EQ(tmp.read("log"), "vrx sales x\ngot world\nvrx sales\n");
  // The text stands only in the farewell batch, as an echo line, so finding it in the output shows
  // that the farewell was carried out before the driver stopped.
  EXPECT_TRUE(contains(tmp.read("out.txt"), "Type MENU SALES to redisplay the menus..."));
}

TEST(MenuCycle, ARunnerThatCannotStartEndsTheDriverWithItsStatusAndMessage) {
  TempDir tmp;
  tmp.mkdir("start");
  fake_runner(tmp, "echo 'vrx: standard input and output must be a terminal' >&2\nexit 2\n");
  EXPECT_EQ(run_menu(tmp, "sales"), 2);
  // The output must match exactly: the driver passes on the runner's message and adds none of its
  // own.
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
  // The directory is given first by the option and then by the environment variable. The marker
  // and the log are removed before each pass, so that both begin with a first start.
  for (const std::string& how : {"--sets '" + sets + "' sales", std::string("sales")}) {
    ::unlink(tmp.at("second").c_str());
    ::unlink(tmp.at("log").c_str());
    EXPECT_EQ(run_menu(tmp, how, how[0] == '-' ? "" : "QUORVANE_SETS='" + sets + "'"), 0) << how;
    // Three lines, one each from the first start of the runner, the command it left, and the
    // second start.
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
       batch + "choice1.bat\nprintf 'error=index file corrupted\\nset=/srv/menus/sales\\n' "
               ">&$QUORVANE_HANDOFF_FD\n",
       "menu: the runner stopped on an error in set /srv/menus/sales: index file corrupted;"
       " nothing is run"},
      {"a directory others can write",
       "mkdir -m 777 ../open; chmod 777 ../open; cd ../open; " + batch +
           "choice1.bat; report \"$PWD\"\n",
       "/open: others can write it"},
      {"a linked directory",
       "mkdir ../real; ln -s real ../link; cd ../real; " + batch +
           "choice1.bat; report \"$(cd ..; pwd)/link\"\n",
       "/link: it is a symbolic link"},
      {"replaced after the report",
       "printf 'echo ok\\032' > choice1.bat; report \"$PWD\"; " + batch + "choice1.bat\n",
       "choice1.bat: it is not the batch the runner wrote"},
      {"a choice2.bat replaced after the report",
       "printf 'choice2 a\\032' > choice1.bat; printf 'echo ok\\032' > choice2.bat; "
       "report \"$PWD\"; " +
           batch + "choice2.bat\n",
       "choice2.bat: it is not the batch the runner wrote"},
      {"reported without its digest",
       batch + "choice1.bat; printf 'dir=%s\\n' \"$PWD\" >&$QUORVANE_HANDOFF_FD\n",
       "choice1.bat: it is not the batch the runner wrote"},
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
  // The directory is opened to 0755 below because user 65534 must pass through it to reach the
  // runner and the batch directory.
  TempDir tmp;
  ::chmod(tmp.path().c_str(), 0755);
  tmp.mkdir("start");
  tmp.mkdir("batch");
  // Root owns both the file and its directory. Removing a file needs write permission on the
  // directory, which user 65534 lacks, although it can read the batch.
  tmp.write("batch/choice1.bat", "echo STALE\x1a");
  // This runner writes no batch, so the stale one is the only thing there that could be run.
  fake_runner(tmp, "exit 0\n");
  // The assignments come before setpriv and are inherited through it, so the driver runs as user
  // 65534 with the batch directory already chosen.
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
  // The command's shell stops itself, and the touch after it happens only once something continues
  // that shell. If the driver did not notice the stop, both would wait until the time limit and
  // the status would not be 0.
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
  // An ignored signal stays ignored across exec, so the program starts in that state. The kernel
  // then discards ended children by itself, and a wait for one finds no status unless the program
  // first restores the default.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGCHLD, SIG_IGN);
    // 126 means that the preparation failed and 127 that the program could not be started. _exit
    // leaves at once, without running the exit handlers or flushing the buffers copied from the
    // test process.
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    if (!std::freopen(out.c_str(), "w", stdout)) ::_exit(126);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  // 3000 rounds of 10 ms make the 30 seconds. Polling with WNOHANG lets the test end a program
  // that hangs instead of hanging with it.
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
  // The helper passes on the environment of the test process, so the runner's path is set there
  // for this one call and removed afterwards, lest later tests inherit it.
  const int status =
      run_with_sigchld_ignored(tmp.at("start"), {QV_MENU_BINARY, "sales"}, tmp.at("out.txt"));
  ::unsetenv("QUORVANE_VRX");
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(contains(tmp.read("out.txt"), "ran\n"));
}

// A directory whose path is longer than the system can name: <tmp>/deep/...
std::string make_deep_dir(const TempDir& tmp) {
  // 25 levels of 200 letters and a slash make 5025 bytes, above the 4096 that Linux allows for a
  // path, while each single name stays within the limit for a file name.
  const std::string part(200, 'd');
  std::string rel = "deep";
  tmp.mkdir("deep");
  // The starting directory is kept as an open descriptor, so fchdir can return to it without a
  // path.
  const int back = ::open(".", O_RDONLY);
  if (::chdir(tmp.at("deep").c_str()) != 0) return "";
  // Each level is made and entered by its short relative name, because the full path soon becomes
  // too long for any call.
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
    // The child goes down level by level for the same reason, and does so after the fork, so the
    // directory of the test process does not change. QUORVANE_SETS is removed below because it
    // would give the driver another directory to start in.
    if (::chdir(tmp.at("deep").c_str()) != 0) ::_exit(126);
    for (int i = 0; i < 25; ++i)
      if (::chdir(part.c_str()) != 0) ::_exit(126);
    // Only standard error is caught, so the message must arrive there.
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
  // With an empty directory name, a path built as name + "/choice1.bat" would point into the root
  // directory. The state before is noted because the machine may already have such a file.
  const bool root_batch_before = ::stat("/choice1.bat", &st) == 0;
  struct Case {
    std::string program;
    int status;
  };
  // The same start directory stops the driver with status 1 and the runner itself with status 2.
  for (const Case& c : {Case{QV_MENU_BINARY, 1}, Case{QV_VRX_BINARY, 2}}) {
    EXPECT_EQ(run_in_deep_dir(tmp, part, {c.program, "sales"}), c.status) << c.program;
    EXPECT_TRUE(contains(tmp.read("out.txt"), "the current directory has no name")) << c.program;
  }
  ::unsetenv("QUORVANE_VRX");
  EXPECT_FALSE(tmp.exists("ran"));
  EXPECT_EQ(::stat("/choice1.bat", &st) == 0, root_batch_before);
  // rm is left to clear the tree, since its lower levels cannot be reached by a full path.
  std::system(("rm -rf '" + tmp.at("deep") + "'").c_str());
}

TEST(MenuCycle, ACommandLineIsRefusedAndTheHelpAndVersionAreShown) {
  TempDir tmp;
  tmp.mkdir("start");
  // The runner leaves a trace if it is ever started. Nothing removes it between the runs, so the
  // one check near the end covers all the driver runs of this test.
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
  // The real runner must answer these words with its output going to a file, so without a
  // terminal.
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
  // This runner leaves the file `hijacked` if the driver follows QUORVANE_VRX in spite of the
  // login.
  tmp.write("other-vrx", "#!/bin/sh\ntouch ../hijacked\n");
  ::chmod(tmp.at("other-vrx").c_str(), 0755);
  // The PATH line is there to be ignored, as a name the defaults file may not set.
  tmp.write("defaults", "# the menus of the office\nQUORVANE_SETS=" + tmp.at("sets") +
                            "\nQUORVANE_SET=\"sales\"\nPATH=/nowhere\n");
  ::chmod(tmp.at("defaults").c_str(), 0644);
  // The environment names /tmp as the sets directory and the shell starts in /, so the directory
  // and the set in the log can only come from the defaults file. No set is given on the command
  // line.
  const std::string cmd = "cd / && QUORVANE_DEFAULTS='" + tmp.at("defaults") +
                          "' QUORVANE_SETS=/tmp QUORVANE_VRX='" + tmp.at("other-vrx") +
                          "' bash -c \"exec -a -menu '" + tmp.at("bin/menu") + "'\" > '" +
                          tmp.at("out.txt") + "' 2>&1";
  EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0) << tmp.read("out.txt");
  // The runner appends to ../log relative to where it starts, so finding the log in the temporary
  // directory also confirms that it started in the sets directory.
  EXPECT_EQ(tmp.read("log"), "vrx sales in " + tmp.at("sets") + "\n");
  EXPECT_FALSE(tmp.exists("hijacked"));
}

// The driver on a pty: its output, and the terminal modes when it ended.
struct PtyRun {
  // Stays -1 when the driver had to be killed at the deadline, and becomes -2 when a signal ended
  // it.
  int status = -1;
  std::string output;
  // Read through the master end after the driver has ended and before that end is closed; on Linux
  // this gives the modes of the terminal the driver used.
  termios modes{};
};

// Runs `menu SET` in <tmp>/start on a new pty with `env` added; each time
// the output shows the next step's text, types its keys.
using Steps = std::vector<std::pair<std::string, std::string>>;
PtyRun run_steps_on_pty(const TempDir& tmp, const std::vector<std::string>& env, Steps steps,
                        const char* set = "sales") {
  PtyRun r;
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (::chdir(tmp.at("start").c_str()) != 0) ::_exit(126);
    ::setenv("QUORVANE_VRX", tmp.at("fake-vrx").c_str(), 1);
    for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
    ::execl(QV_MENU_BINARY, "menu", set, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  termios before{};
  size_t step = 0;
  size_t seen = 0;  // the output before this is the earlier steps'
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 100) > 0) {
      char buf[4096];
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n > 0) r.output.append(buf, static_cast<size_t>(n));
    }
    if (step < steps.size()) {
      const size_t at = r.output.find(steps[step].first, seen);
      if (at != std::string::npos) {
        const std::string& keys = steps[step].second;
        if (keys.empty() || ::write(master, keys.data(), keys.size()) > 0) {
          seen = at + steps[step].first.size();
          ++step;
        }
      }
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

// Runs menu on a pty; when the output shows `when`, types `keys`.
PtyRun run_on_pty(const TempDir& tmp, const std::vector<std::string>& env,
                  const std::string& when = "", const std::string& keys = "") {
  return run_steps_on_pty(tmp, env, when.empty() ? Steps{} : Steps{{when, keys}});
}

TEST(MenuCycle, ARunnerKilledOutrightLeavesTheTerminalAsItWas) {
  TempDir tmp;
  tmp.mkdir("start");
  // The runner clears echo, line input and output processing and hides the cursor. SIGKILL cannot
  // be caught, so it has no chance to undo any of this, and the driver has to.
  fake_runner(tmp, "stty raw -echo; printf '\\033[?25l'; kill -KILL $$\n");
  const PtyRun r = run_on_pty(tmp, {});
  // The driver exits normally with the status a shell would give: 128 + 9 = 137.
  EXPECT_EQ(r.status, 128 + SIGKILL);
  EXPECT_TRUE(r.modes.c_lflag & ECHO);
  EXPECT_TRUE(r.modes.c_lflag & ICANON);
  EXPECT_TRUE(r.modes.c_oflag & OPOST);
  const size_t hidden = r.output.rfind("\x1b[?25l");
  const size_t shown = r.output.rfind("\x1b[?25h");
  // The last "show cursor" must come after the last "hide cursor", so that the terminal ends with
  // the cursor visible.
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
  const PtyRun plain = run_on_pty(tmp, {"QUORVANE_PAUSE=0"});
  EXPECT_EQ(plain.status, 0);
  EXPECT_FALSE(contains(plain.output, "Press a key"));
}

namespace qvtest_commands {

// The stand-in runner for one command: the first start hands off the batch
// files <tmp>/c1 (and <tmp>/c2 when there is one), the second the farewell.
void hand_off_once(const TempDir& tmp, const std::string& choice1,
                   const std::string& choice2 = "") {
  tmp.write("c1", choice1 + "\x1a");
  if (!choice2.empty()) tmp.write("c2", choice2 + "\x1a");
  fake_runner(tmp,
              "if [ ! -f ../second ]; then\n"
              "  touch ../second; cp ../c1 choice1.bat\n"
              "  [ ! -f ../c2 ] || cp ../c2 choice2.bat\n"
              "  report \"$PWD\"\n"
              "else farewell; fi\n");
}

std::string without_cr(std::string s) {
  std::erase(s, '\r');
  return s;
}

// The typed words of every command below.
constexpr const char* kTyped = "choice2 \"My Documents\" * \"$(touch X)\"";

}  // namespace qvtest_commands

// Commands as their authors write them, run through the driver on a pty
// with three typed words: the batch lines act as the dialect says and are
// never shell-parsed, scripts run whole with the words as their arguments,
// and no typed word is ever run.
TEST(MenuCommands, EachKindOfCommandActsAsItsAuthorWroteIt) {
  using qvtest_commands::hand_off_once;
  struct Case {
    const char* what;
    std::string command;             // the item's command, lines ending in CR LF
    std::vector<std::string> shows;  // in this order in the output
    std::string keys_when = "";      // a key is typed when the output shows this
  };
  const std::string pause_prompt = "Press any key to continue . . .";
  const std::vector<Case> cases = {
      {"stars", "echo *** Backup ***", {"*** Backup ***\n"}},
      {"backslashes", "echo C:\\new\\table", {"C:\\new\\table\n"}},
      {"an apostrophe", "echo Don't forget", {"Don't forget\n"}},
      {"a remark with a redirection", "rem save the list > f\r\necho done", {"done\n"}},
      {"cd to the root, then a line", "cd \\\r\npwd", {"/\n"}},
      {"cd to a typed directory", "cd %1\r\npwd", {"/start/My Documents\n"}},
      {"an empty echo", "echo before\r\necho.\r\necho after", {"before\n\nafter\n"}},
      {"a drive change", "D:\r\npwd", {"/d\n"}},
      {"echo off", "@echo off\r\necho shown", {"shown\n"}},
      {"percent signs", "echo 100%%\r\nprintf '%%s\\n' fifty%%", {"100%\n", "fifty%\n"}},
      {"the typed words to echo", "echo [%1] [%2]", {"[My Documents] [*]\n"}},
      {"the typed words to the shell",
       "printf '[%%s]\\n' %1 %2 %3",
       {"[My Documents]\n[*]\n[$(touch X)]\n"}},
      {"pause after a shell command",
       "expr 40 + 2 ; pause\r\necho second",
       {"42\n", pause_prompt, "second\n"},
       pause_prompt},
      {"a script's if over lines",
       "#!/bin/sh\r\nif [ -n \"$1\" ]; then\r\n  echo \"yes $#\"\r\nfi",
       {"yes 3\n"}},
      {"a script's variable", "#!/bin/sh\r\nv=kept\r\necho \"v is $v\"", {"v is kept\n"}},
      {"a script's here-document",
       "#!/bin/sh\r\ncat <<END\r\nhere $1\r\nEND",
       {"here My Documents\n"}},
      {"a script's arguments",
       "#!/bin/sh\r\nfor a in \"$@\"; do printf '<%s>\\n' \"$a\"; done",
       {"<My Documents>\n<*>\n<$(touch X)>\n"}},
      {"a script leaves %1 alone", "#!/bin/sh\r\necho '%1'", {"%1\n"}},
      {"a script's pause and cls",
       "#!/bin/sh\r\necho before\r\npause\r\ncls\r\necho after",
       {"before\n", pause_prompt, "\x1b[H\x1b[2J", "after\n"},
       pause_prompt},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    tmp.mkdir("start/My Documents");
    tmp.mkdir("d");
    tmp.write("start/f", "keep");
    hand_off_once(tmp, qvtest_commands::kTyped, c.command);
    const PtyRun r = run_on_pty(tmp, {"QUORVANE_DRIVES=D=" + tmp.at("d")},
                                c.keys_when.empty() ? "Press a key to return" : c.keys_when, "x");
    const std::string out = qvtest_commands::without_cr(r.output);
    EXPECT_EQ(r.status, 0) << c.what;
    size_t at = 0;
    for (const std::string& part : c.shows) {
      const size_t found = out.find(part, at);
      EXPECT_NE(found, std::string::npos) << c.what << ": no " << part << " in\n" << out;
      if (found != std::string::npos) at = found + part.size();
    }
    EXPECT_FALSE(contains(out, "The command ended with status")) << c.what << ":\n" << out;
    EXPECT_FALSE(contains(out, "not found")) << c.what << ":\n" << out;
    EXPECT_FALSE(tmp.exists("start/X") || tmp.exists("start/My Documents/X")) << c.what;
    EXPECT_EQ(tmp.read("start/f"), "keep") << c.what;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(tmp.at("start"), ec))
      EXPECT_EQ(e.path().filename().string().rfind(".quorvane-", 0), std::string::npos)
          << c.what << ": left " << e.path();
  }
}

// A command that fails, or is not found, says so and waits for a key
// before the menus come back; QUORVANE_PAUSE=0 lets the menus come back.
TEST(MenuCommands, AFailedCommandIsSeen) {
  using qvtest_commands::hand_off_once;
  struct Case {
    const char* what;
    std::string choice1;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"a failing command", "echo failing\r\nfalse",
       "The command ended with status 1. Press a key to return to the menus..."},
      {"a missing command", "no-such-command-of-ours",
       "The command ended with status 127 (the command was not found). Press a key"},
      {"a failing script", "#!/bin/sh\nexit 3", "The command ended with status 3. Press a key"},
      {"a directory that is not there", "cd \\no\\such\\place\r\ntouch ../ran",
       "The command ended with status 1. Press a key"},
  };
  for (const Case& c : cases) {
    for (const bool pause : {true, false}) {
      TempDir tmp;
      tmp.mkdir("start");
      hand_off_once(tmp, c.choice1);
      const PtyRun r = run_on_pty(
          tmp, pause ? std::vector<std::string>{} : std::vector<std::string>{"QUORVANE_PAUSE=0"},
          "Press a key", "x");
      EXPECT_EQ(r.status, 0) << c.what;
      EXPECT_EQ(contains(r.output, c.line), pause) << c.what << ":\n" << r.output;
      EXPECT_FALSE(tmp.exists("ran")) << c.what;
    }
  }
  // The directory is named on its own line.
  TempDir tmp;
  tmp.mkdir("start");
  hand_off_once(tmp, "cd \\no\\such\\place");
  const PtyRun r = run_on_pty(tmp, {"QUORVANE_PAUSE=0"});
  EXPECT_TRUE(contains(r.output, "cannot change to the directory \\no\\such\\place")) << r.output;
}

// The real runner in LAN batch mode, its batch directory on a drive that
// QUORVANE_DRIVES maps to another directory (a file server's mount): the
// driver runs the batch the runner reported, and the cycle ends.
TEST(MenuCycle, LanBatchModeOnAMappedDriveRunsTheCommand) {
  TempDir tmp;
  tmp.mkdir("start");
  tmp.mkdir("mount");
  tmp.write("lan.toml",
            "[set]\n[settings]\nlan_batch = true\nlan_batch_drive = \"D\"\n"
            "lan_batch_dir = \"\\\\quorvane\"\n"
            "[[menu]]\nnumber = 1\ntitle = \"Office\"\n"
            "[[menu.item]]\ntext = \"Greet\"\nkind = \"command\"\n"
            "command = \"echo ran from the mount\"\n");
  const std::string build = "'" QV_VRXSET_BINARY "' build '" + tmp.at("lan.toml") + "' '" +
                            tmp.at("start/lan") + "' 2>&1";
  ASSERT_EQ(std::system(build.c_str()), 0);
  const PtyRun r = run_steps_on_pty(
      tmp,
      {"QUORVANE_VRX=" QV_VRX_BINARY, "QUORVANE_DRIVES=D=" + tmp.at("mount"), "TERM=xterm",
       "QUORVANE_MOUSE=0", "XDG_STATE_HOME=" + tmp.at("state"), "XDG_RUNTIME_DIR=" + tmp.at("run")},
      {{"Greet", "\r"}, {"ran from the mount", ""}, {"Greet", "\x1b"}}, "lan");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "ran from the mount")) << r.output;
  EXPECT_TRUE(contains(r.output, "Type MENU LAN to redisplay the menus...")) << r.output;
  EXPECT_TRUE(tmp.exists("mount/quorvane/choice1.bat"));
}

TEST(MenuCycle, AnAuditWithoutASystemLogIsSaidAtTheStart) {
  struct stat st;
  if (::stat("/dev/log", &st) == 0) GTEST_SKIP() << "this machine has a system log";
  TempDir tmp;
  tmp.mkdir("start");
  fake_runner(tmp, "farewell\n");
  EXPECT_EQ(run_menu(tmp, "sales", "QUORVANE_AUDIT=1"), 0);
  const std::string out = tmp.read("out.txt");
  EXPECT_EQ(out.find("menu: QUORVANE_AUDIT=1, but there is no system log at /dev/log: "
                     "the audit lines are lost\n"),
            0u)
      << out;
}

TEST(MenuCommands, ASetThatDoesNotExistEndsTheDriverWithStatusOne) {
  TempDir tmp;
  tmp.mkdir("start");
  fake_runner(tmp,
              "printf 'echo off\\r\\ncls\\r\\necho There is no NOSUCH menu set defined...\\r\\n"
              "cd \\\\\\r\\n\\032' > choice1.bat; report \"$PWD\"\n");
  EXPECT_EQ(run_menu(tmp, "nosuch"), 1);
  EXPECT_TRUE(contains(tmp.read("out.txt"), "There is no NOSUCH menu set defined..."));
}

}  // namespace
