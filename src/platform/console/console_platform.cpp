// The console platform: set-up, input, frames, the wait, and the ways out.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include "platform/console/console_platform.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/console/console_frame.h"
#include "platform/console/console_keys.h"
#include "platform/console/console_mouse.h"
#include "platform/console/console_printer.h"
#include "platform/keys.h"
#include "platform/ticks.h"

namespace qv {
namespace {

// The translations name the system's constants by value; they must agree.
static_assert(console::vk::kBack == VK_BACK && console::vk::kTab == VK_TAB &&
              console::vk::kReturn == VK_RETURN && console::vk::kMenu == VK_MENU &&
              console::vk::kEscape == VK_ESCAPE && console::vk::kPrior == VK_PRIOR &&
              console::vk::kNext == VK_NEXT && console::vk::kEnd == VK_END &&
              console::vk::kHome == VK_HOME && console::vk::kLeft == VK_LEFT &&
              console::vk::kUp == VK_UP && console::vk::kRight == VK_RIGHT &&
              console::vk::kDown == VK_DOWN && console::vk::kInsert == VK_INSERT &&
              console::vk::kDelete == VK_DELETE && console::vk::kF1 == VK_F1 &&
              console::vk::kF12 == VK_F12);
static_assert(console::state::kRightAlt == RIGHT_ALT_PRESSED &&
              console::state::kLeftAlt == LEFT_ALT_PRESSED &&
              console::state::kRightCtrl == RIGHT_CTRL_PRESSED &&
              console::state::kLeftCtrl == LEFT_CTRL_PRESSED &&
              console::state::kShift == SHIFT_PRESSED && console::state::kEnhanced == ENHANCED_KEY);
static_assert(console::button::kLeft == FROM_LEFT_1ST_BUTTON_PRESSED &&
              console::button::kRight == RIGHTMOST_BUTTON_PRESSED &&
              console::button::kMiddle == FROM_LEFT_2ND_BUTTON_PRESSED);
static_assert(console::flag::kMoved == MOUSE_MOVED && console::flag::kDoubleClick == DOUBLE_CLICK &&
              console::flag::kWheeled == MOUSE_WHEELED &&
              console::flag::kHorizontalWheeled == MOUSE_HWHEELED);

// What start-up found, for every way out to put back. The control handler
// runs on a thread of its own, so it reads only these and atomics.
struct Saved {
  HANDLE in = INVALID_HANDLE_VALUE;
  HANDLE out = INVALID_HANDLE_VALUE;
  DWORD in_mode = 0;
  DWORD out_mode = 0;
  CONSOLE_CURSOR_INFO cursor{};
  WORD attributes = 0x07;
  bool have_output = false;
};
Saved g_saved;
std::atomic<bool> g_armed{false};
std::atomic<int> g_termination{0};

void restore_console() {
  if (!g_armed.exchange(false)) return;
  SetConsoleMode(g_saved.in, g_saved.in_mode);
  if (!g_saved.have_output) return;
  SetConsoleMode(g_saved.out, g_saved.out_mode);
  SetConsoleCursorInfo(g_saved.out, &g_saved.cursor);
  SetConsoleTextAttribute(g_saved.out, g_saved.attributes);
}

// Ctrl-C (when the input mode lets the system see it), Ctrl-Break, closing
// the window, logging off, shutting down: the console is put back at once,
// since after a close the process has only moments left; the runtime
// learns of the end through pending_signal().
BOOL WINAPI on_control(DWORD event) {
  const int sig = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? SIGINT : SIGTERM;
  int none = 0;
  g_termination.compare_exchange_strong(none, sig);
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) restore_console();
  return TRUE;
}

// A way out that skips the destructors (exit() from deep inside, a failed
// assertion's abort) still puts the console back.
void restore_at_exit() { restore_console(); }
extern "C" void restore_on_abort(int) { restore_console(); }

void arm_last_resorts() {
  static bool done = false;
  if (done) return;
  done = true;
  std::atexit(restore_at_exit);
  std::signal(SIGABRT, restore_on_abort);
}

bool env_is(const term::EnvLookup& env, const char* name, const char* value) {
  const char* v = env(name);
  return v && std::strcmp(v, value) == 0;
}

double seconds_of_day(const SYSTEMTIME& t) {
  return t.wHour * 3600.0 + t.wMinute * 60.0 + t.wSecond + t.wMilliseconds / 1000.0;
}

}  // namespace

ConsoleSettings console_settings_from_environment(const term::EnvLookup& env) {
  ConsoleSettings s;
  const char* no_color = env("NO_COLOR");
  if (no_color && *no_color) s.color = false;
  if (env_is(env, "QUORVANE_COLOR", "0")) s.color = false;
  if (env_is(env, "QUORVANE_COLOR", "1")) s.color = true;
  if (env_is(env, "QUORVANE_MOUSE", "0")) s.mouse = false;
  if (const char* p = env("QUORVANE_PRINTER")) s.printer = p;
  return s;
}

struct ConsolePlatform::State {
  explicit State(bool color, WORD margin) : writer(color, margin) {}
  bool console = false;
  bool shut_down = false;
  console::FrameWriter writer;
  console::ConsoleMouse mouse_in;
  term::MouseTracker mouse;
  struct StampedKey {
    uint64_t stamp;
    int key;
  };
  std::deque<StampedKey> keys;
  uint64_t next_stamp = 0;
  std::optional<ScreenBuffer> shown;
  int window_rows = ConsolePlatform::kRows;
  int window_cols = ConsolePlatform::kCols;
  SHORT window_top = 0;
  SHORT window_left = 0;
  bool cursor_shown = true;
  COORD cursor_at{-1, -1};
  int termination = 0;
};

namespace {
constexpr size_t kMaxKeys = 256;
}

ConsolePlatform::ConsolePlatform(ConsoleSettings settings) : settings_(std::move(settings)) {
  g_saved.in = GetStdHandle(STD_INPUT_HANDLE);
  g_saved.out = GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  g_saved.have_output = GetConsoleScreenBufferInfo(g_saved.out, &info) &&
                        GetConsoleMode(g_saved.out, &g_saved.out_mode) &&
                        GetConsoleCursorInfo(g_saved.out, &g_saved.cursor);
  if (g_saved.have_output) g_saved.attributes = info.wAttributes;
  state_ = std::make_unique<State>(settings_.color, g_saved.attributes);
  if (g_saved.have_output) {
    state_->window_rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    state_->window_cols = info.srWindow.Right - info.srWindow.Left + 1;
    state_->window_top = info.srWindow.Top;
    state_->window_left = info.srWindow.Left;
  }
  state_->console = GetConsoleMode(g_saved.in, &g_saved.in_mode) != 0;
  if (!state_->console) return;
  // The handler first: from the moment the modes change, every way out
  // puts them back.
  g_termination = 0;
  g_armed = true;
  arm_last_resorts();
  SetConsoleCtrlHandler(on_control, TRUE);
  DWORD in_mode = ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;
  if (settings_.mouse) in_mode |= ENABLE_MOUSE_INPUT;
  SetConsoleMode(g_saved.in, in_mode);
}

ConsolePlatform::~ConsolePlatform() { shutdown(); }

bool ConsolePlatform::is_console() const { return state_->console; }

// ---- Clock ---------------------------------------------------------------------

uint32_t ConsolePlatform::ticks() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return ticks::from_seconds(seconds_of_day(t));
}

CivilDate ConsolePlatform::today() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return CivilDate{t.wYear, t.wMonth, t.wDay};
}

// ---- Screen --------------------------------------------------------------------

void ConsolePlatform::present(const ScreenBuffer& screen) {
  State& s = *state_;
  if (s.shown)
    *s.shown = screen;
  else
    s.shown.emplace(screen);
  if (!g_saved.have_output) return;
  const auto span = s.writer.render(screen, s.window_rows, s.window_cols);
  const console::Frame& f = s.writer.frame();
  if (span) {
    const int n = span->last - span->first + 1;
    std::vector<CHAR_INFO> cells(static_cast<size_t>(n) * static_cast<size_t>(f.cols));
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < f.cols; ++c) {
        const console::ConsoleCell& cell = f.at(span->first + r, c);
        CHAR_INFO& ci =
            cells[static_cast<size_t>(r) * static_cast<size_t>(f.cols) + static_cast<size_t>(c)];
        ci.Char.UnicodeChar = static_cast<WCHAR>(cell.ch);
        ci.Attributes = cell.attr;
      }
    SMALL_RECT to{s.window_left, static_cast<SHORT>(s.window_top + span->first),
                  static_cast<SHORT>(s.window_left + f.cols - 1),
                  static_cast<SHORT>(s.window_top + span->last)};
    WriteConsoleOutputW(g_saved.out, cells.data(),
                        COORD{static_cast<SHORT>(f.cols), static_cast<SHORT>(n)}, COORD{0, 0}, &to);
  }
  if (f.cursor_visible) {
    const COORD at{static_cast<SHORT>(s.window_left + f.cursor_col),
                   static_cast<SHORT>(s.window_top + f.cursor_row)};
    if (at.X != s.cursor_at.X || at.Y != s.cursor_at.Y) SetConsoleCursorPosition(g_saved.out, at);
    s.cursor_at = at;
  }
  if (f.cursor_visible != s.cursor_shown) {
    CONSOLE_CURSOR_INFO ci = g_saved.cursor;
    ci.bVisible = f.cursor_visible;
    SetConsoleCursorInfo(g_saved.out, &ci);
    s.cursor_shown = f.cursor_visible;
  }
}

// ---- Input ---------------------------------------------------------------------

namespace {

console::KeyRecord key_record(const KEY_EVENT_RECORD& k) {
  console::KeyRecord r;
  r.down = k.bKeyDown != 0;
  r.repeat = k.wRepeatCount;
  r.virtual_key = k.wVirtualKeyCode;
  r.ch = static_cast<char16_t>(k.uChar.UnicodeChar);
  r.control = k.dwControlKeyState;
  return r;
}

console::MouseRecord mouse_record(const MOUSE_EVENT_RECORD& m) {
  return console::MouseRecord{m.dwMousePosition.X, m.dwMousePosition.Y, m.dwButtonState,
                              m.dwEventFlags};
}

}  // namespace

// Reads every waiting console event and sorts it into keys, mouse reports
// and a new window size.
void ConsolePlatform::service() {
  State& s = *state_;
  if (!s.console) return;
  bool resized = false;
  // Input waits in the console while the queues are full, and is read in
  // small batches so that one batch cannot overflow them.
  for (int round = 0; round < 16 && s.keys.size() < kMaxKeys && s.mouse.has_room(); ++round) {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(g_saved.in, &waiting) || waiting == 0) break;
    INPUT_RECORD records[8];
    DWORD n = 0;
    if (!ReadConsoleInputW(g_saved.in, records, 8, &n)) break;
    for (DWORD i = 0; i < n; ++i) {
      const INPUT_RECORD& rec = records[i];
      if (rec.EventType == KEY_EVENT) {
        std::vector<int> codes;
        console::translate(key_record(rec.Event.KeyEvent), codes, kMaxKeys - s.keys.size());
        for (int k : codes) s.keys.push_back(State::StampedKey{s.next_stamp++, k});
      } else if (rec.EventType == MOUSE_EVENT) {
        std::vector<term::MouseReport> reports;
        s.mouse_in.translate(mouse_record(rec.Event.MouseEvent), reports);
        for (const auto& r : reports) s.mouse.report(r, s.next_stamp++);
      } else if (rec.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        resized = true;
      }
    }
  }
  if (resized) remeasure();
}

void ConsolePlatform::remeasure() {
  State& s = *state_;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(g_saved.out, &info)) return;
  s.window_rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  s.window_cols = info.srWindow.Right - info.srWindow.Left + 1;
  s.window_top = info.srWindow.Top;
  s.window_left = info.srWindow.Left;
  s.writer.forget();
  s.cursor_at = COORD{-1, -1};
  if (s.shown) present(ScreenBuffer(*s.shown));
}

std::optional<int> ConsolePlatform::read_key() {
  service();
  State& s = *state_;
  if (!s.writer.fits(kRows, kCols) && s.shown) {
    // The notice stands in for the screen: keys typed now are not meant for
    // a menu nobody can see. Ctrl-C still ends the program.
    for (const auto& k : s.keys)
      if (k.key == key::kTerminalCtrlC && s.termination == 0) s.termination = SIGINT;
    s.keys.clear();
    return std::nullopt;
  }
  if (s.keys.empty()) return std::nullopt;
  if (auto m = s.mouse.next_stamp(); m && *m < s.keys.front().stamp) return std::nullopt;
  const int k = s.keys.front().key;
  s.keys.pop_front();
  return k;
}

void ConsolePlatform::wait(std::optional<uint32_t> max_ticks) {
  service();
  State& s = *state_;
  if (!s.keys.empty() || s.mouse.has_events() || pending_signal() != 0) return;
  DWORD timeout = INFINITE;
  if (max_ticks) {
    SYSTEMTIME t;
    GetLocalTime(&t);
    timeout = ticks::ms_until_pass(seconds_of_day(t), *max_ticks);
  }
  if (!s.console) {
    if (timeout != INFINITE) Sleep(timeout);
    return;
  }
  // Ctrl-Break and a closed window arrive on the handler's thread, not as
  // input: wake at least every so often to see them.
  WaitForSingleObject(g_saved.in, std::min<DWORD>(timeout, 250));
}

void ConsolePlatform::enable_mouse_events(bool on) {
  state_->mouse.set_events_enabled(on && has_mouse());
}

std::optional<MouseEvent> ConsolePlatform::read_mouse_event() {
  service();
  State& s = *state_;
  if (auto m = s.mouse.next_stamp(); m && !s.keys.empty() && s.keys.front().stamp < *m)
    return std::nullopt;
  return s.mouse.next_event();
}

void ConsolePlatform::read_motion(int& dx, int& dy) {
  service();
  state_->mouse.take_motion(dx, dy);
}

// ---- Printer, signals, the end -------------------------------------------------

bool ConsolePlatform::print_screen(const ScreenBuffer& screen) {
  return console::append_to_printer(settings_.printer, console::print_text(screen));
}

int ConsolePlatform::pending_signal() {
  if (state_->termination != 0) return state_->termination;
  return g_termination.load();
}

void ConsolePlatform::shutdown() {
  State& s = *state_;
  if (s.shut_down) return;
  s.shut_down = true;
  if (g_saved.have_output) {
    // The cursor on the row below the screen, for what follows.
    const int below = s.writer.fits(kRows, kCols) ? s.writer.row_offset() + kRows : 1;
    const SHORT row = static_cast<SHORT>(s.window_top + std::min(below, s.window_rows - 1));
    SetConsoleCursorPosition(g_saved.out, COORD{0, row});
  }
  restore_console();
  if (s.console) SetConsoleCtrlHandler(on_control, FALSE);
}

}  // namespace qv
