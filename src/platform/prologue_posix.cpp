// The start-up prologue's POSIX steps: the start directory and the terminal.
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/prologue.h"
#include "platform/terminal/settings.h"

namespace qv::prologue {

bool enter_directory(const std::string& dir) { return ::chdir(dir.c_str()) == 0; }

std::optional<std::string> current_directory() {
  // A name longer than PATH_MAX (glibc can still work one out) would be of
  // no use: no file below it could be opened by its path.
  char buf[PATH_MAX];
  if (!::getcwd(buf, sizeof buf)) return std::nullopt;
  return std::string(buf);
}

bool terminal_ready(std::string_view program) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    refuse(program, "standard input and output must be a terminal");
    return false;
  }
  // A terminal that cannot address the cursor gets not one byte of the screen.
  const char* term = std::getenv("TERM");
  if (!term::term_is_full_screen(term)) {
    refuse(program, std::string("a full-screen terminal is needed (TERM is ") +
                        (term && *term ? term : "not set") + ")");
    return false;
  }
  return true;
}

}  // namespace qv::prologue
