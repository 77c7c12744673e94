// Raw mode, saved modes and the terminal's size.
#include "platform/terminal/tty.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace qv::term {

termios raw_modes(const termios& cooked) {
  termios raw = cooked;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  // A read returns as soon as one byte is there; the platform reads only
  // after poll() says there is something.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

bool save_modes(int fd, termios& saved) { return ::tcgetattr(fd, &saved) == 0; }

namespace {

// Retries when a signal interrupts the call (a stop, a resize).
bool set_modes(int fd, int when, const termios& t) {
  while (::tcsetattr(fd, when, &t) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace

// TCSANOW: keys typed ahead before the start stay in the input queue.
bool enter_raw(int fd, const termios& saved) { return set_modes(fd, TCSANOW, raw_modes(saved)); }

bool restore_modes(int fd, const termios& saved) { return set_modes(fd, TCSADRAIN, saved); }

bool terminal_size(int fd, int& rows, int& cols) {
  winsize ws{};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
  rows = ws.ws_row;
  cols = ws.ws_col;
  return true;
}

}  // namespace qv::term
