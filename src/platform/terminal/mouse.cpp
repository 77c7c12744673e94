// Mouse report parsing and the tracker that turns reports into events and mickeys.
#include "platform/terminal/mouse.h"

#include <algorithm>

namespace qv::term {
namespace {

using Button = MouseReport::Button;

// The button named by the low bits and flags of a report's button code.
Button button_of(int code) {
  if (code & 128) return Button::kOther;  // extra buttons 8 to 11
  const int low = code & 3;
  if (code & 64) {
    constexpr Button kWheel[] = {Button::kWheelUp, Button::kWheelDown, Button::kWheelLeft,
                                 Button::kWheelRight};
    return kWheel[low];
  }
  constexpr Button kButtons[] = {Button::kLeft, Button::kMiddle, Button::kRight, Button::kNone};
  return kButtons[low];
}

// Reads a decimal number of at most 6 digits from the front of `s`.
std::optional<int> take_number(std::string_view& s) {
  int n = 0;
  size_t i = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    if (i == 6) return std::nullopt;
    n = n * 10 + (s[i] - '0');
    ++i;
  }
  if (i == 0) return std::nullopt;
  s.remove_prefix(i);
  return n;
}

// Keeps a counter inside the 16-bit range of a mouse driver's counters.
int clamp_count(int n) { return std::clamp(n, -32768, 32767); }

}  // namespace

// SGR mouse reports (mode 1006), as xterm, tmux, screen and most current
// terminals send them once asked with "ESC [ ? 1006 h":
//
//   ESC [ < Cb ; Cx ; Cy M     a press, a wheel step, or motion
//   ESC [ < Cb ; Cx ; Cy m     a release
//
// Cx and Cy are the pointer's 1-based column and row in decimal. Cb, also in
// decimal, is the button plus flags:
//
//   BITS       VALUE   MEANING
//   0-1        0-3     0 left, 1 middle, 2 right, 3 no button
//   2          4       Shift held
//   3          8       Meta (Alt) held
//   4          16      Control held
//   5          32      motion: the pointer reached another cell; with
//                      any-motion tracking (mode 1003) also with no button
//   6          64      wheel: low bits 0 up, 1 down, 2 left, 3 right
//   7          128     extra buttons 8-11 (ignored)
//
// Example: "ESC [ < 0 ; 12 ; 5 M" is a press of the left button at column 11,
// row 4 (0-based); "ESC [ < 35 ; 13 ; 5 M" is motion with no button one cell
// to the right. The modifier flags are not used.
std::optional<MouseReport> parse_sgr_mouse(std::string_view params, char final) {
  if (final != 'M' && final != 'm') return std::nullopt;
  auto b = take_number(params);
  if (!b || params.empty() || params[0] != ';') return std::nullopt;
  params.remove_prefix(1);
  auto x = take_number(params);
  if (!x || params.empty() || params[0] != ';') return std::nullopt;
  params.remove_prefix(1);
  auto y = take_number(params);
  if (!y || !params.empty() || *x < 1 || *y < 1) return std::nullopt;
  MouseReport r;
  r.button = button_of(*b);
  r.motion = (*b & 32) != 0;
  r.release = final == 'm';
  r.col = *x - 1;
  r.row = *y - 1;
  return r;
}

// The legacy report (modes 1000/1003 without 1006) is "ESC [ M" and three
// bytes: Cb + 32, Cx + 32, Cy + 32, with 1-based Cx and Cy. A release is
// button code 3 (it does not say which button).
MouseReport parse_x10_mouse(unsigned char b, unsigned char x, unsigned char y) {
  const int code = b < 32 ? 0 : b - 32;
  MouseReport r;
  r.button = button_of(code);
  r.motion = (code & 32) != 0;
  r.release = !r.motion && (code & 64) == 0 && (code & 3) == 3;
  if (r.release) r.button = Button::kNone;
  r.col = std::max(0, x - 33);
  r.row = std::max(0, y - 33);
  return r;
}

void MouseTracker::set_events_enabled(bool on) {
  events_enabled_ = on;
  if (on) return;
  // Events that arrive while the translator is off never reach it; their
  // motion is not lost.
  for (const Stamped& s : events_) count(s.dx, s.dy);
  events_.clear();
}

void MouseTracker::count(int dx, int dy) {
  dx_ = clamp_count(dx_ + dx);
  dy_ = clamp_count(dy_ + dy);
}

void MouseTracker::report(const MouseReport& r, uint64_t stamp) {
  int dx = 0;
  int dy = 0;
  if (have_position_) {
    dx = (r.col - col_) * kMickeysPerCell;
    dy = (r.row - row_) * kMickeysPerCell;
  }
  col_ = r.col;
  row_ = r.row;
  have_position_ = true;

  // A wheel step counts as one cell of motion in its direction.
  switch (r.button) {
    case Button::kWheelUp: dy -= kMickeysPerCell; break;
    case Button::kWheelDown: dy += kMickeysPerCell; break;
    case Button::kWheelLeft: dx -= kMickeysPerCell; break;
    case Button::kWheelRight: dx += kMickeysPerCell; break;
    default: break;
  }

  MouseEvent e;
  switch (r.button) {
    case Button::kLeft: e.left = !r.motion && !r.release; break;
    case Button::kMiddle: e.middle = !r.motion && !r.release; break;
    case Button::kRight: e.right = !r.motion && !r.release; break;
    case Button::kOther: return count(dx, dy);
    default: break;
  }
  e.moved = !e.left && !e.middle && !e.right && (dx != 0 || dy != 0);
  if (e.left || e.middle || e.right || e.moved)
    queue(e, stamp, dx, dy);
  else
    count(dx, dy);
}

void MouseTracker::queue(const MouseEvent& e, uint64_t stamp, int dx, int dy) {
  if (!events_enabled_) return count(dx, dy);
  if (events_.size() >= kMaxQueued) {
    // Only when the caller did not ask has_room(): the oldest event goes,
    // its motion stays.
    count(events_.front().dx, events_.front().dy);
    events_.pop_front();
  }
  events_.push_back(Stamped{e, stamp, dx, dy});
}

std::optional<MouseEvent> MouseTracker::next_event() {
  if (events_.empty()) return std::nullopt;
  const Stamped s = events_.front();
  events_.pop_front();
  count(s.dx, s.dy);
  return s.event;
}

std::optional<uint64_t> MouseTracker::next_stamp() const {
  if (events_.empty()) return std::nullopt;
  return events_.front().stamp;
}

void MouseTracker::take_motion(int& dx, int& dy) {
  dx = dx_;
  dy = dy_;
  dx_ = dy_ = 0;
}

}  // namespace qv::term
