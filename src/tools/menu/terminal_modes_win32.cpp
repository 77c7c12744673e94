// Saving and restoring the console's modes around the runner, and the waits
// for a key, on Windows.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>

#include "tools/menu/batch.h"
#include "tools/menu/terminal_modes.h"

namespace qv {
namespace {

// Reads console input until a key goes down.
void read_one_key(HANDLE in) {
  ::FlushConsoleInputBuffer(in);
  for (;;) {
    INPUT_RECORD record;
    DWORD n = 0;
    if (!::ReadConsoleInputW(in, &record, 1, &n) || n == 0) return;
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
  }
}

bool console_input(HANDLE* in) {
  DWORD mode = 0;
  *in = ::GetStdHandle(STD_INPUT_HANDLE);
  return ::GetConsoleMode(*in, &mode) != 0;
}

}  // namespace

namespace driver {

void TerminalModes::save() {
  const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD in_mode = 0;
  DWORD out_mode = 0;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  CONSOLE_CURSOR_INFO cursor{};
  saved_ = ::GetConsoleMode(in, &in_mode) && ::GetConsoleMode(out, &out_mode) &&
           ::GetConsoleScreenBufferInfo(out, &info) && ::GetConsoleCursorInfo(out, &cursor);
  if (!saved_) return;
  in_mode_ = in_mode;
  out_mode_ = out_mode;
  attributes_ = info.wAttributes;
  cursor_size_ = cursor.dwSize;
  cursor_visible_ = cursor.bVisible != 0;
}

void TerminalModes::restore() const {
  if (!saved_) return;
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  ::SetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), in_mode_);
  ::SetConsoleMode(out, out_mode_);
  ::SetConsoleTextAttribute(out, attributes_);
  const CONSOLE_CURSOR_INFO cursor{cursor_size_, cursor_visible_ ? TRUE : FALSE};
  ::SetConsoleCursorInfo(out, &cursor);
  std::fputs("\r\n", stdout);
  std::fflush(stdout);
}

void wait_for_key(const char* prompt) {
  HANDLE in;
  if (!console_input(&in)) return;
  std::fputs(prompt, stdout);
  std::fflush(stdout);
  read_one_key(in);
  std::fputs("\r\n", stdout);
  std::fflush(stdout);
}

}  // namespace driver

namespace batch {

void wait_for_terminal_key() {
  HANDLE in;
  if (console_input(&in)) read_one_key(in);
}

}  // namespace batch
}  // namespace qv
