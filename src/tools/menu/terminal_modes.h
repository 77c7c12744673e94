// The terminal modes the driver saves before each start of the runner and
// puts back when the runner died by a signal it could not catch (SIGKILL,
// a crash): the line discipline's modes, and the cursor shown, colours
// reset, mouse reports off.
#pragma once

#include <termios.h>

namespace qv::driver {

class TerminalModes {
 public:
  // Saves the modes of standard input when it is a terminal.
  void save();
  // Puts them back and undoes what a runner leaves on the screen.
  void restore() const;

 private:
  bool saved_ = false;
  termios modes_{};
};

// Waits for one key on the terminal (modes kept), after `prompt`.
void wait_for_key(const char* prompt);

}  // namespace qv::driver
