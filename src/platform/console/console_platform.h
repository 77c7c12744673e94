// The console platform: the runner in a Windows console window, with the
// wall clock.
//
// Cells go out through WriteConsoleOutputW, the rows that changed in one
// call a frame (console_frame.h); keys and mouse events come from
// ReadConsoleInputW (console_keys.h, console_mouse.h); a change of the
// window's size lays the screen out again (centred, or the notice below
// 80 x 25). The wait for input is WaitForSingleObject on the input handle
// with the clock's tick as its timeout.
//
// At start the console's input and output modes, cursor and colours are
// saved; input is switched to window and mouse events with quick edit off
// and Ctrl-C read as a key (key::kTerminalCtrlC, as on a terminal in raw
// mode). Everything is put back by shutdown(), the destructor, and the
// console's control handler on Ctrl-C, Ctrl-Break and closing the window,
// which also report the end through pending_signal().
//
//   VARIABLE          EFFECT
//   QUORVANE_COLOR    0: no colour; 1: colour (any other value: ignored)
//   NO_COLOR          set and not empty: no colour
//   QUORVANE_MOUSE    0: no mouse
//   QUORVANE_PRINTER  the file or device each printed screen is appended
//                     to (console_printer.h); unset: no printer
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/terminal/settings.h"

namespace qv {

struct ConsoleSettings {
  bool color = true;
  bool mouse = true;
  std::string printer;
};

ConsoleSettings console_settings_from_environment(const term::EnvLookup& env);

class ConsolePlatform : public Platform {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  explicit ConsolePlatform(ConsoleSettings settings);
  ~ConsolePlatform() override;
  ConsolePlatform(const ConsolePlatform&) = delete;
  ConsolePlatform& operator=(const ConsolePlatform&) = delete;

  int rows() const override { return kRows; }
  int cols() const override { return kCols; }
  bool is_color() const override { return settings_.color; }
  uint32_t ticks() override;
  CivilDate today() override;
  void present(const ScreenBuffer& screen) override;
  void present_step(const ScreenBuffer&) override {}
  std::optional<int> read_key() override;
  void wait(std::optional<uint32_t> max_ticks) override;
  bool has_mouse() override { return settings_.mouse; }
  void enable_mouse_events(bool on) override;
  std::optional<MouseEvent> read_mouse_event() override;
  void read_motion(int& dx, int& dy) override;
  bool print_screen(const ScreenBuffer& screen) override;
  int pending_signal() override;
  void shutdown() override;

  // The input is a console (modes saved and changed, the handler in place).
  bool is_console() const;

 private:
  void service();
  void remeasure();

  struct State;  // the console's handles and what is saved of it
  ConsoleSettings settings_;
  std::unique_ptr<State> state_;
};

}  // namespace qv
