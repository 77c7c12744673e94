// The terminal platform: the runner on a VT-compatible terminal, with the
// wall clock.
//
// The terminal is a pair of file descriptors handed in at start (standard
// input and output for the runner; pipes or a pty in tests). When the input
// is a tty, it is put in raw mode on the terminal's main screen, signal
// handlers are installed, and the terminal is restored on every way out:
// shutdown(), the destructor, a terminating signal (reported through
// pending_signal(), for the runtime to end the program), a stop (restored,
// and set up again with a full redraw when continued), a crash or process
// exit (the emergency restore of platform/terminal/signals.h).
//
// The screen is 25 rows of 80 columns and stands in the middle of the
// terminal (term::Renderer). Keys are decoded by term::InputDecoder, the
// terminal's Ctrl-C as key::kTerminalCtrlC; the mouse is reported with SGR
// reports and any-motion tracking, switched on only while mouse events are
// enabled (reports give motions and buttons, so the screen's place on the
// terminal does not matter to them).
#pragma once

#include <termios.h>

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/mouse.h"
#include "platform/terminal/render.h"
#include "platform/terminal/settings.h"

namespace qv {

class TerminalPlatform : public Platform {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  explicit TerminalPlatform(term::TerminalSettings settings);
  ~TerminalPlatform() override;
  TerminalPlatform(const TerminalPlatform&) = delete;
  TerminalPlatform& operator=(const TerminalPlatform&) = delete;

  // --- Platform ---
  int rows() const override { return kRows; }
  int cols() const override { return kCols; }
  bool is_color() const override { return settings_.color; }
  uint32_t ticks() override;
  CivilDate today() override;
  void present(const ScreenBuffer& screen) override;
  // Animation steps go out with the next frame, in one burst.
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

  // --- Observing ---
  // The input is a tty (raw mode and signal handlers are in place).
  bool is_tty() const { return tty_; }
  bool mouse_reporting() const { return mouse_reporting_; }
  const term::TerminalSettings& settings() const { return settings_; }

 private:
  void start();
  // Acts on noted signals, reads waiting input and decodes it.
  void service();
  void handle_signal_events();
  void read_input();
  void drain_decoder();
  bool has_room() const;
  void close_input();
  void suspend();
  void resume();
  void remeasure();
  void redraw();
  void write_out(std::string_view bytes);
  void publish_emergency();
  int quiet_ms() const;
  void note_termination(int sig);

  static constexpr size_t kMaxKeys = 256;

  term::TerminalSettings settings_;
  bool tty_ = false;
  termios saved_{};
  term::Renderer renderer_;
  term::InputDecoder decoder_;
  term::MouseTracker mouse_;
  // Keys decoded and not yet read, each with its place among all input
  // (mouse events carry theirs in the tracker).
  struct StampedKey {
    uint64_t stamp;
    int key;
  };
  std::deque<StampedKey> keys_;
  uint64_t next_stamp_ = 0;
  std::optional<ScreenBuffer> shown_;  // the last screen presented
  std::string published_;              // the emergency restore bytes in force
  bool mouse_reporting_ = false;
  bool input_closed_ = false;
  bool input_seen_empty_ = false;  // the last wait timed out with no input
  bool input_idle_ = false;        // the last reading found no more input
  bool output_failed_ = false;
  bool shut_down_ = false;
  int termination_ = 0;
  std::chrono::steady_clock::time_point last_input_;
};

}  // namespace qv
