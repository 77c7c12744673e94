// The tty in a real pty: raw mode while the program runs, and the terminal
// restored (modes, cursor, mouse and paste off) on every way out: normal
// end, terminating signals, a stop and continue, a resize, a crash, an
// escaping exception, exit(). And vrx refuses to run without a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/keys.h"
#include "platform/terminal/tty.h"
#include "support/pty_process.h"

namespace qv::term {
namespace {

// The pty child, in a process group of its own (so that a stop really stops
// it), with the pty as its standard input, output and error.
test::PtyProcess::Options child_options() {
  test::PtyProcess::Options o;
  o.argv = {QV_PTY_CHILD};
  o.env = {{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}, {"QUORVANE_MOUSE", "1"}};
  o.controlling_terminal = false;
  o.core_dumps = false;
  return o;
}

struct PtyChild : test::PtyProcess {
  PtyChild() : PtyProcess(child_options()) {}
  // Reads until row `row` of the screen begins with `text`; false after 10 s.
  bool read_until_row(int row, std::string_view text) {
    return wait_for([&](const test::VtScreen& vt) { return vt.text(row).starts_with(text); });
  }
};

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

bool is_raw(const termios& t) {
  return (t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) == 0 && (t.c_iflag & (IXON | ICRNL)) == 0 &&
         (t.c_oflag & OPOST) == 0;
}

// Whether the last `on` sequence in `out` is followed by `off`.
bool ends_off(const std::string& out, std::string_view on, std::string_view off) {
  const size_t last_off = out.rfind(off);
  if (last_off == std::string::npos) return false;
  const size_t last_on = out.rfind(on);
  return last_on == std::string::npos || last_on < last_off;
}

// The terminal as a shell expects it back; `last_row` (1-based) is the
// screen's last row on the terminal.
void expect_restored(const PtyChild& child, int last_row = 25) {
  EXPECT_TRUE(same_modes(child.modes(), child.original()));
  const std::string& out = child.output();
  EXPECT_TRUE(ends_off(out, "\x1b[?25l", "\x1b[?25h")) << "cursor visible";
  EXPECT_TRUE(ends_off(out, "\x1b[?1003h", "\x1b[?1003l")) << "mouse off";
  EXPECT_TRUE(ends_off(out, "\x1b[?1006h", "\x1b[?1006l")) << "SGR mouse off";
  EXPECT_TRUE(ends_off(out, "\x1b[?2004h", "\x1b[?2004l")) << "paste off";
  const std::string below = "\x1b[" + std::to_string(last_row) + "H\r\n";
  EXPECT_NE(out.rfind(below), std::string::npos) << "cursor below the screen";
}

TEST(TerminalTty, RawModesFromCookedModes) {
  termios cooked{};
  cooked.c_iflag = ICRNL | IXON | BRKINT | IUTF8;
  cooked.c_oflag = OPOST | ONLCR;
  cooked.c_lflag = ICANON | ECHO | ISIG | IEXTEN | ECHOE;
  cooked.c_cflag = CS7 | PARENB | CREAD;
  const termios raw = raw_modes(cooked);
  EXPECT_TRUE(is_raw(raw));
  EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(raw.c_cflag & PARENB, 0u);
  EXPECT_NE(raw.c_iflag & IUTF8, 0u);  // kept
  EXPECT_EQ(raw.c_cc[VMIN], 1);
}

TEST(TerminalTty, RawWhileRunningKeysAsTypedRestoredAtTheEnd) {
  PtyChild child;
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.read_until("PTY CHILD READY"));
  EXPECT_TRUE(is_raw(child.modes()));
  EXPECT_NE(child.output().find("\x1b[?1003h\x1b[?1006h"), std::string::npos);
  child.type("\x1b[B");
  EXPECT_TRUE(child.read_until_row(3, "KEY 24;"));
  child.type("\x03");  // Ctrl-C is a key (the keyboard's PgDn), not SIGINT
  EXPECT_TRUE(child.read_until_row(3, "KEY " + std::to_string(key::kTerminalCtrlC) + ";"));
  child.type("\xc3\xa9");
  EXPECT_TRUE(child.read_until_row(3, "KEY 130;"));
  child.type("q");
  const int status = child.wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  expect_restored(child);
}

TEST(TerminalTty, TerminatingSignalsEndCleanly) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    PtyChild child;
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.read_until("PTY CHILD READY"));
    ::kill(child.pid(), sig);
    const int status = child.wait();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 100 + sig);
    expect_restored(child);
  }
}

TEST(TerminalTty, CrashesAndOtherExitsRestoreTheTerminal) {
  struct Case {
    const char* name;
    const char* key;  // typed, or nullptr to send `sig`
    int sig;
    int exit_code;  // -1: ended by `sig`
  };
  const Case cases[] = {
      {"abort", "a", SIGABRT, -1},
      {"escaping exception", "t", SIGABRT, -1},
      {"exit()", "x", 0, 3},
      {"SIGQUIT from outside", nullptr, SIGQUIT, -1},
      {"SIGSEGV from outside", nullptr, SIGSEGV, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyChild child;
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.read_until("PTY CHILD READY"));
    if (c.key)
      child.type(c.key);
    else
      ::kill(child.pid(), c.sig);
    const int status = child.wait();
    if (c.exit_code >= 0) {
      ASSERT_TRUE(WIFEXITED(status)) << status;
      EXPECT_EQ(WEXITSTATUS(status), c.exit_code);
    } else {
      // The handler that was there before ends the process: the default
      // action, or a sanitizer's handler with its own exit status.
      EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == c.sig) ||
                  (WIFEXITED(status) && WEXITSTATUS(status) != 0))
          << status;
    }
    expect_restored(child);
  }
}

TEST(TerminalTty, SecondTerminatingSignalEndsAStuckProgram) {
  PtyChild child;
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.read_until("PTY CHILD READY"));
  child.type("h");  // the program stops looking at signals
  ASSERT_TRUE(child.read_until_row(3, "HANGING"));
  ::kill(child.pid(), SIGTERM);
  ::usleep(100 * 1000);
  EXPECT_EQ(::waitpid(child.pid(), nullptr, WNOHANG), 0);  // the first one only asks
  ::kill(child.pid(), SIGTERM);
  const int status = child.wait();
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  expect_restored(child);
}

TEST(TerminalTty, StopRestoresAndContinueSetsUpAgainAndRedraws) {
  PtyChild child;
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.read_until("PTY CHILD READY"));
  ::kill(child.pid(), SIGTSTP);
  const int stopped = child.wait(true);
  ASSERT_TRUE(WIFSTOPPED(stopped)) << stopped;
  expect_restored(child);
  const size_t mark = child.output().size();
  ::kill(child.pid(), SIGCONT);
  ASSERT_TRUE(child.read_until("PTY CHILD READY", mark));
  EXPECT_NE(child.output().find("\x1b[2J", mark), std::string::npos);
  EXPECT_NE(child.output().find("\x1b[?1003h", mark), std::string::npos);
  EXPECT_TRUE(is_raw(child.modes()));
  child.type("\x1b[A");
  EXPECT_TRUE(child.read_until_row(3, "KEY 5;"));
  child.type("q");
  const int status = child.wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  expect_restored(child);
}

TEST(TerminalTty, ResizeShowsTheNoticeThenRedraws) {
  PtyChild child;
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.read_until("PTY CHILD READY"));
  size_t mark = child.output().size();
  child.resize(24, 80);
  ASSERT_TRUE(child.read_until("Please enlarge the terminal to 80 x 25", mark));
  mark = child.output().size();
  child.resize(30, 100);
  ASSERT_TRUE(child.read_until("PTY CHILD READY", mark));
  child.type("q");
  const int status = child.wait();
  ASSERT_TRUE(WIFEXITED(status));
  expect_restored(child, 2 + 25);  // the screen centred on rows 2 to 26
}

TEST(TerminalTty, VrxWithoutATerminalSaysSoAndExitsWith2) {
  int err[2];
  ASSERT_EQ(::pipe(err), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(err[1], 2);
    ::execl(QV_VRX, "vrx", nullptr);
    ::_exit(127);
  }
  ::close(err[1]);
  std::string text;
  char buf[256];
  ssize_t n;
  while ((n = ::read(err[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  ::close(err[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_EQ(text, "vrx: standard input and output must be a terminal\n");
}

}  // namespace
}  // namespace qv::term
