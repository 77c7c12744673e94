// The console's printer: the screen's text appended to a file or a device.
#define WIN32_LEAN_AND_MEAN
#include "platform/console/console_printer.h"

#include <windows.h>

#include "platform/trim.h"
#include "platform/win32_text.h"

namespace qv::console {

std::string print_text(const ScreenBuffer& screen) {
  std::string out;
  for (int r = 0; r < screen.rows(); ++r) {
    out += trim_right(screen.row_utf8(r));
    out += "\r\n";
  }
  return out;
}

bool append_to_printer(const std::string& name, std::string_view text) {
  if (name.empty()) return false;
  const HANDLE h = ::CreateFileW(win32::widen(name).c_str(), FILE_APPEND_DATA,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD n = 0;
  const bool ok =
      ::WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr) && n == text.size();
  ::CloseHandle(h);
  return ok;
}

}  // namespace qv::console
