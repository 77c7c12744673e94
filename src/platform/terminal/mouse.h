// Mouse reports from the terminal, and what they become for the runtime:
// button presses as mouse events, movement as mickeys (8 to a cell) in
// motion counters that run whether or not events are delivered.
//
// The terminal reports the pointer's cell, not its motion; the tracker keeps
// the last reported cell and turns each change of cell into motion. Report
// positions here are 0-based cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "platform/platform.h"

namespace qv::term {

// One report: which button (or wheel step), and whether it is a press, a
// release or motion.
struct MouseReport {
  enum class Button {
    kLeft,
    kMiddle,
    kRight,
    kNone,
    kWheelUp,
    kWheelDown,
    kWheelLeft,
    kWheelRight,
    kOther
  };
  Button button = Button::kNone;
  bool motion = false;   // the pointer moved (with or without a button held)
  bool release = false;  // a button was let go
  int col = 0;
  int row = 0;
  bool operator==(const MouseReport&) const = default;
};

// Parses the body of an SGR report: `params` is what stands between "ESC [ <"
// and the final byte `final` ('M' or 'm'). nullopt when it is malformed.
std::optional<MouseReport> parse_sgr_mouse(std::string_view params, char final);

// Parses the three bytes that follow "ESC [ M" in a legacy (X10) report.
MouseReport parse_x10_mouse(unsigned char b, unsigned char x, unsigned char y);

// Turns reports into mouse events and motion counts.
//
// Reports that arrive in one read are counted as if they came one by one:
// each queued event carries the motion of its own report, and that motion
// reaches the counters only when the event is taken. Motion read after an
// event is so the motion up to that event, never that of the reports still
// queued behind it. While events are off, motion goes to the counters at
// once.
class MouseTracker {
 public:
  static constexpr int kMickeysPerCell = 8;

  // Events are queued only while enabled; motion is counted always.
  void set_events_enabled(bool on);

  // `stamp` orders the event among the other input (keys) that arrived with it.
  void report(const MouseReport& r, uint64_t stamp = 0);
  std::optional<MouseEvent> next_event();
  bool has_events() const { return !events_.empty(); }
  // Another report can be taken without losing an event.
  bool has_room() const { return events_.size() < kMaxQueued; }
  // The stamp of the next event; nullopt when none waits.
  std::optional<uint64_t> next_stamp() const;
  // The motion since the last reading, in mickeys; the counters restart at 0.
  void take_motion(int& dx, int& dy);

 private:
  struct Stamped {
    MouseEvent event;
    uint64_t stamp;
    int dx;  // the motion of this event's report, in mickeys
    int dy;
  };
  void queue(const MouseEvent& e, uint64_t stamp, int dx, int dy);
  void count(int dx, int dy);

  static constexpr size_t kMaxQueued = 64;
  bool events_enabled_ = false;
  bool have_position_ = false;
  int col_ = 0;
  int row_ = 0;
  int dx_ = 0;
  int dy_ = 0;
  std::deque<Stamped> events_;
};

}  // namespace qv::term
