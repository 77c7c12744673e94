// The headless platform: a virtual screen, clock, keyboard, mouse and printer
// for tests.
//
// Time is a virtual tick counter that moves only when the runtime waits: a
// wait jumps straight to the next scripted event or to the end of the wait,
// so minutes of idle time pass in microseconds. Keys and mouse events are
// scripted at virtual tick times (0 = the start); those scripted "now" are
// due at once. When the script has run out and the runtime would wait longer
// than the idle limit, the wait throws ScriptExhausted, which ends a test run.
// A wait with a limit (the next tick a clock needs, an idle timer's firing
// point, a key wait's time-out) jumps to that point when nothing scripted
// comes first. Tests read what a person would see from shown(): the screen
// as it was last presented.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace qv {

struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("headless script exhausted") {}
};

class HeadlessPlatform : public Platform {
 public:
  explicit HeadlessPlatform(int rows = 25, int cols = 80, bool color = true);

  // --- Platform ---
  int rows() const override { return rows_; }
  int cols() const override { return cols_; }
  bool is_color() const override { return color_; }
  uint32_t ticks() override;
  CivilDate today() override { return date_; }
  void present(const ScreenBuffer& screen) override;
  std::optional<int> read_key() override;
  void wait(std::optional<uint32_t> max_ticks) override;
  bool has_mouse() override { return mouse_; }
  void enable_mouse_events(bool on) override { mouse_events_ = on; }
  std::optional<MouseEvent> read_mouse_event() override;
  void read_motion(int& dx, int& dy) override;
  bool print_screen(const ScreenBuffer& screen) override;
  int pending_signal() override;

  // --- Setting up ---
  void set_color(bool on) { color_ = on; }
  void set_mouse(bool present) { mouse_ = present; }
  // Ticks since midnight at virtual time 0, and the date shown.
  void set_start_ticks(uint32_t t) { start_ticks_ = t; }
  void set_date(CivilDate d) { date_ = d; }
  // How long (in ticks) the runtime may wait once the script has run out.
  void set_idle_limit(uint64_t t) { idle_limit_ = t; }
  // A failing printer: the next `n` print requests fail.
  void fail_prints(int n) { print_failures_ = n; }
  // Records a copy of every presented screen (for step-by-step drawing tests).
  void record_frames(bool on) { record_frames_ = on; }

  // --- Scripting (times are virtual ticks from the start) ---
  void key_at(uint64_t at, int code);
  void key(int code) { key_at(now_, code); }
  // Each byte of `text` as the key of its character code, due now.
  void type(std::string_view text);
  void mouse_at(uint64_t at, MouseEvent e, int dx = 0, int dy = 0);
  void move_at(uint64_t at, int dx, int dy);
  // Each byte of `text` as a key due at `at`.
  void type_at(uint64_t at, std::string_view text);
  // A key `delay` ticks from now.
  void key_after(uint64_t delay, int code) { key_at(now_ + delay, code); }
  // A termination signal that arrives at `at`.
  void signal_at(uint64_t at, int sig) {
    signal_time_ = at;
    scheduled_signal_ = sig;
  }
  // Moves the virtual clock forward by `t` ticks without a wait.
  void advance(uint64_t t) { now_ += t; }

  // --- Observing ---
  uint64_t now() const { return now_; }
  const std::vector<ScreenBuffer>& frames() const { return frames_; }
  const std::vector<std::string>& printed() const { return printed_; }
  bool mouse_events_enabled() const { return mouse_events_; }
  size_t keys_pending() const { return keys_.size(); }
  // Waits so far, and the limit (in ticks; nullopt: none) the last one asked.
  int waits() const { return waits_; }
  std::optional<uint32_t> last_wait_limit() const { return last_wait_limit_; }

  // What a person sees: the screen as last presented (blank before the
  // first present). Rows as UTF-8 text, cells' attributes, the cursor.
  const ScreenBuffer& shown() const { return shown_; }
  std::string shown_row(int row) const { return shown_.row_utf8(row); }
  std::string shown_text(int row, int col, int len) const {
    return shown_.text_utf8(row, col, len);
  }
  uint8_t shown_attr(int row, int col) const;

 private:
  // Entries due at the same time arrive in the order they were scripted,
  // keys and mouse events alike (`seq`).
  struct ScriptedKey {
    uint64_t at;
    uint64_t seq;
    int code;
  };
  struct ScriptedMouse {
    uint64_t at;
    uint64_t seq;
    MouseEvent event;
    int dx;
    int dy;
  };
  std::optional<uint64_t> next_event_time() const;
  bool mouse_comes_first() const;
  bool key_comes_first() const;

  int rows_;
  int cols_;
  bool color_;
  bool mouse_ = false;
  bool mouse_events_ = false;
  uint32_t start_ticks_ = 9 * 65543 + 41 * 1092;  // about 9:41 am
  CivilDate date_;
  uint64_t now_ = 0;
  uint64_t idle_limit_ = 20000;
  uint64_t next_seq_ = 0;
  std::deque<ScriptedKey> keys_;
  std::deque<ScriptedMouse> mouse_script_;
  int motion_dx_ = 0;
  int motion_dy_ = 0;
  bool record_frames_ = false;
  std::vector<ScreenBuffer> frames_;
  std::vector<std::string> printed_;
  int print_failures_ = 0;
  int signal_ = 0;
  std::optional<uint64_t> signal_time_;
  int scheduled_signal_ = 0;
  int waits_ = 0;
  std::optional<uint32_t> last_wait_limit_;
  ScreenBuffer shown_;
};

}  // namespace qv
