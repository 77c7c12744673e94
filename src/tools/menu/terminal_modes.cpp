// Saving and restoring the terminal's modes around the runner, and the
// waits for a key (POSIX: the tty; terminal_modes_win32.cpp: the console).
#include "tools/menu/terminal_modes.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host_file.h"
#include "tools/menu/batch.h"

namespace qv::driver {
namespace {

// Cursor shown, attributes reset, mouse reports and bracketed modes off.
constexpr char kScreenReset[] = "\x1b[0m\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l\x1b[?25h\r\n";

}  // namespace

void TerminalModes::save() { saved_ = ::tcgetattr(STDIN_FILENO, &modes_) == 0; }

void TerminalModes::restore() const {
  if (!saved_) return;
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &modes_);
  if (::isatty(STDOUT_FILENO)) qv::write_all(STDOUT_FILENO, kScreenReset);
}

void wait_for_key(const char* prompt) {
  if (!::isatty(STDIN_FILENO)) return;
  qv::write_all(STDOUT_FILENO, prompt);
  termios old{};
  if (::tcgetattr(STDIN_FILENO, &old) != 0) return;
  termios raw = old;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  char c = 0;
  while (::read(STDIN_FILENO, &c, 1) < 0 && errno == EINTR) {
  }
  ::tcsetattr(STDIN_FILENO, TCSANOW, &old);
  qv::write_all(STDOUT_FILENO, "\r\n");
}

}  // namespace qv::driver

namespace qv::batch {

void wait_for_terminal_key() {
  const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return;
  termios saved{};
  if (::tcgetattr(fd, &saved) == 0) {
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &raw);
    char key;
    while (::read(fd, &key, 1) < 0 && errno == EINTR) {
    }
    ::tcsetattr(fd, TCSANOW, &saved);
  }
  ::close(fd);
}

}  // namespace qv::batch
