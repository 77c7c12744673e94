// The screen platform on POSIX hosts: the terminal.
#include <signal.h>

#include <cstdio>

#include "platform/screen_platform.h"
#include "platform/terminal.h"
#include "platform/terminal/settings.h"

namespace qv {

std::unique_ptr<Platform> make_screen_platform() {
  // The printer's exit status must be learnt, whatever the program was
  // started with.
  ::signal(SIGCHLD, SIG_DFL);
  return std::make_unique<TerminalPlatform>(term::settings_from_environment());
}

void clear_screen_after_end() {
  std::fputs("\x1b[H\x1b[2J", stdout);
  std::fflush(stdout);
}

}  // namespace qv
