// The mouse from the Windows console: the fields of a console mouse event,
// turned into the reports that the terminal's MouseTracker reads
// (platform/terminal/mouse.h), which makes button presses into mouse events
// and cell changes into motion counts, 8 mickeys to a cell.
//
// A console event carries the state of every button, not which one changed:
// ConsoleMouse keeps the state of the last event and reports each button that
// went down as a press and each that came up as a release. A move reports
// the pointer's new cell (with the button held, if any); a wheel event one
// wheel step per notch (120 units of its delta) in its direction.
//
// No Windows types here: the console platform copies MOUSE_EVENT_RECORD's
// fields into MouseRecord (and checks the constants below against the
// system's).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/terminal/mouse.h"

namespace qv::console {

// dwButtonState bits, and the wheel's delta in its high word.
namespace button {
inline constexpr uint32_t kLeft = 0x0001;    // FROM_LEFT_1ST_BUTTON_PRESSED
inline constexpr uint32_t kRight = 0x0002;   // RIGHTMOST_BUTTON_PRESSED
inline constexpr uint32_t kMiddle = 0x0004;  // FROM_LEFT_2ND_BUTTON_PRESSED
}  // namespace button

// dwEventFlags values.
namespace flag {
inline constexpr uint32_t kMoved = 0x0001;
inline constexpr uint32_t kDoubleClick = 0x0002;
inline constexpr uint32_t kWheeled = 0x0004;
inline constexpr uint32_t kHorizontalWheeled = 0x0008;
}  // namespace flag

// The fields of one console mouse event. `col` and `row` are the pointer's
// cell in the console's buffer, 0-based.
struct MouseRecord {
  int col = 0;
  int row = 0;
  uint32_t buttons = 0;
  uint32_t flags = 0;
};

class ConsoleMouse {
 public:
  // The most wheel steps one event gives.
  static constexpr int kMaxWheelSteps = 8;

  // Appends the reports of one console event to `out`.
  void translate(const MouseRecord& r, std::vector<term::MouseReport>& out);

 private:
  uint32_t held_ = 0;  // the buttons down after the last event
};

}  // namespace qv::console
