// The start-up prologue's POSIX steps: the start directory and the terminal.
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/prologue.h"
#include "platform/terminal/settings.h"

namespace qv::prologue {

std::optional<std::string> enter_start_directory(std::string_view program, std::string_view named,
                                                 std::string_view other_way) {
  std::string dir(named);
  if (dir.empty())
    if (const char* sets = std::getenv("QUORVANE_SETS"); sets && *sets) dir = sets;
  if (!dir.empty() && ::chdir(dir.c_str()) != 0) {
    refuse(program, "cannot enter the directory of the sets " + dir + ": " + std::strerror(errno));
    return std::nullopt;
  }
  // A name longer than PATH_MAX (glibc can still work one out) would be of
  // no use: no file below it could be opened by its path.
  char buf[PATH_MAX];
  if (!::getcwd(buf, sizeof buf)) {
    refuse(program, std::string("the current directory has no name the system can give (") +
                        std::strerror(errno) + "); start in another directory or " +
                        std::string(other_way));
    return std::nullopt;
  }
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
