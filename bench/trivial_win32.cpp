// The trivial Windows console program that the runner's first screen under
// wine is held against: one full 80 x 25 screen written with one
// WriteConsoleOutputW call (a letter in every cell, white on blue), then it
// waits for Esc and puts the console's input mode back.
//
//   wine trivial_win32.exe        (bench/wine_first_screen.sh runs it)
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

namespace {

constexpr SHORT kRows = 25, kCols = 80;

void write_screen(HANDLE out) {
  static CHAR_INFO cells[kRows * kCols];
  for (int i = 0; i < kRows * kCols; ++i) {
    cells[i].Char.UnicodeChar = static_cast<WCHAR>(L'A' + i % 26);
    cells[i].Attributes = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE | BACKGROUND_BLUE;
  }
  SMALL_RECT area{0, 0, kCols - 1, kRows - 1};
  WriteConsoleOutputW(out, cells, COORD{kCols, kRows}, COORD{0, 0}, &area);
}

bool esc_pressed(HANDLE in) {
  INPUT_RECORD r;
  DWORD n = 0;
  if (!ReadConsoleInputW(in, &r, 1, &n) || n == 0) return true;  // no console: end
  return r.EventType == KEY_EVENT && r.Event.KeyEvent.bKeyDown &&
         r.Event.KeyEvent.wVirtualKeyCode == VK_ESCAPE;
}

}  // namespace

int main() {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD saved = 0;
  const bool console = GetConsoleMode(in, &saved) != 0;
  if (console) SetConsoleMode(in, ENABLE_EXTENDED_FLAGS);
  write_screen(out);
  while (!esc_pressed(in)) {
  }
  if (console) SetConsoleMode(in, saved);
  return 0;
}
