// Console mouse events to the tracker's reports.
#include "platform/console/console_mouse.h"

#include <cstdlib>

namespace qv::console {
namespace {

using Button = term::MouseReport::Button;

struct ButtonBit {
  uint32_t bit;
  Button button;
};
constexpr ButtonBit kButtons[] = {
    {button::kLeft, Button::kLeft},
    {button::kRight, Button::kRight},
    {button::kMiddle, Button::kMiddle},
};
constexpr uint32_t kAllButtons = button::kLeft | button::kRight | button::kMiddle;

term::MouseReport report_at(const MouseRecord& r, Button b) {
  term::MouseReport m;
  m.button = b;
  m.col = r.col;
  m.row = r.row;
  return m;
}

// The button a move is reported with: the first one held, else none.
Button held_button(uint32_t held) {
  for (const ButtonBit& b : kButtons)
    if (held & b.bit) return b.button;
  return Button::kNone;
}

// The wheel's signed delta, in the high word of the button state.
int wheel_delta(uint32_t buttons) {
  return static_cast<int16_t>(static_cast<uint16_t>(buttons >> 16));
}

}  // namespace

void ConsoleMouse::translate(const MouseRecord& r, std::vector<term::MouseReport>& out) {
  if (r.flags & (flag::kWheeled | flag::kHorizontalWheeled)) {
    const int delta = wheel_delta(r.buttons);
    if (delta == 0) return;
    const bool vertical = (r.flags & flag::kWheeled) != 0;
    // A positive vertical delta turns the wheel away from the user: up.
    const Button b = vertical ? (delta > 0 ? Button::kWheelUp : Button::kWheelDown)
                              : (delta > 0 ? Button::kWheelRight : Button::kWheelLeft);
    int steps = std::abs(delta) / 120;
    steps = steps < 1 ? 1 : steps > kMaxWheelSteps ? kMaxWheelSteps : steps;
    for (int i = 0; i < steps; ++i) out.push_back(report_at(r, b));
    return;
  }
  const uint32_t now = r.buttons & kAllButtons;
  const uint32_t changed = now ^ held_;
  if (changed == 0) {
    // A move (or an event that changes nothing): the pointer's cell.
    term::MouseReport m = report_at(r, held_button(now));
    m.motion = true;
    out.push_back(m);
    return;
  }
  for (const ButtonBit& b : kButtons) {
    if (!(changed & b.bit)) continue;
    term::MouseReport m = report_at(r, b.button);
    m.release = (now & b.bit) == 0;
    out.push_back(m);
  }
  held_ = now;
}

}  // namespace qv::console
