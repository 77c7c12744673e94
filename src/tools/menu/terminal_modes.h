// The terminal modes the driver saves before each start of the runner and
// puts back when the runner died by a signal it could not catch (SIGKILL,
// a crash): the line discipline's modes, and the cursor shown, colours
// reset, mouse reports off. On Windows: the console's input and output
// modes, its colours and its cursor (terminal_modes_win32.cpp).
#pragma once

#ifndef _WIN32
#include <termios.h>
#endif

namespace qv::driver {

class TerminalModes {
 public:
  // Saves the modes of standard input when it is a terminal.
  void save();
  // Puts them back and undoes what a runner leaves on the screen.
  void restore() const;

 private:
  bool saved_ = false;
#ifdef _WIN32
  unsigned long in_mode_ = 0;
  unsigned long out_mode_ = 0;
  unsigned short attributes_ = 0x07;
  unsigned long cursor_size_ = 25;
  bool cursor_visible_ = true;
#else
  termios modes_{};
#endif
};

// Waits for one key on the terminal (modes kept), after `prompt`.
void wait_for_key(const char* prompt);

}  // namespace qv::driver
