// The tty's modes: raw mode for the runner, and the saved modes put back on
// every way out.
//
// Raw mode is the PC keyboard's behaviour: every key reaches the runner as
// it is typed, without echo, line editing, flow control or signal keys
// (Ctrl-C is byte 3, read as the PgDn code; Ctrl-Z is byte 26, Ctrl-Left), and the
// output goes out unchanged (no added carriage returns).
#pragma once

#include <termios.h>

namespace qv::term {

// The raw modes made from the cooked modes `cooked`.
termios raw_modes(const termios& cooked);

// Reads the modes of `fd` into `saved`; false when fd is no terminal.
bool save_modes(int fd, termios& saved);
// Sets raw modes (made from `saved`) on `fd`.
bool enter_raw(int fd, const termios& saved);
// Puts `saved` back, after the output written so far has gone out.
bool restore_modes(int fd, const termios& saved);

// The terminal's size in rows and columns; false when `fd` cannot say.
bool terminal_size(int fd, int& rows, int& cols);

}  // namespace qv::term
