// The screen platform on Windows: the console.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>

#include "platform/console/console_platform.h"
#include "platform/screen_platform.h"

namespace qv {

std::unique_ptr<Platform> make_screen_platform() {
  return std::make_unique<ConsolePlatform>(
      console_settings_from_environment([](const char* name) { return std::getenv(name); }));
}

void clear_screen_after_end() {
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(out, &info)) return;
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  DWORD n = 0;
  ::FillConsoleOutputCharacterW(out, L' ', cells, COORD{0, 0}, &n);
  ::FillConsoleOutputAttribute(out, info.wAttributes, cells, COORD{0, 0}, &n);
  ::SetConsoleCursorPosition(out, COORD{0, 0});
}

}  // namespace qv
