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

bool enter_directory(const std::string& dir) {
  return ::SetCurrentDirectoryW(win32::widen(dir).c_str()) || win32::failed();
}

std::optional<std::string> current_directory() {
  const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
  std::vector<wchar_t> buf(size + 1);
  const DWORD n = size == 0 ? 0 : ::GetCurrentDirectoryW(size + 1, buf.data());
  if (n == 0 || n > size) {
    win32::failed();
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
