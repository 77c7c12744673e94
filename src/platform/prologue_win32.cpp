// The start-up prologue's Windows steps: the start directory and the console.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/prologue.h"
#include "platform/win32_text.h"

namespace qv::prologue {

std::optional<std::string> enter_start_directory(std::string_view program, std::string_view named,
                                                 std::string_view other_way) {
  std::string dir(named);
  if (dir.empty())
    if (const char* sets = std::getenv("QUORVANE_SETS"); sets && *sets) dir = sets;
  if (!dir.empty() && !::SetCurrentDirectoryW(win32::widen(dir).c_str())) {
    win32::failed();
    refuse(program, "cannot enter the directory of the sets " + dir + ": " + std::strerror(errno));
    return std::nullopt;
  }
  const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
  std::vector<wchar_t> buf(size + 1);
  const DWORD n = size == 0 ? 0 : ::GetCurrentDirectoryW(size + 1, buf.data());
  if (n == 0 || n > size) {
    win32::failed();
    refuse(program, std::string("the current directory has no name the system can give (") +
                        std::strerror(errno) + "); start in another directory or " +
                        std::string(other_way));
    return std::nullopt;
  }
  return win32::narrow(std::wstring_view(buf.data(), n));
}

bool terminal_ready(std::string_view program) {
  DWORD mode = 0;
  if (!::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) ||
      !::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode)) {
    refuse(program, "standard input and output must be a terminal");
    return false;
  }
  return true;
}

}  // namespace qv::prologue
