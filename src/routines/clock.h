// The on-screen clock: a 12-hour time such as " 9:41 am" kept up to date on
// eight screen cells by a handler of the timer tick.
//
// Once started, the clock's handler runs from the key poll (the program is
// single-threaded): on every service it writes its eight cells, and every 18
// ticks it works out the time again from the tick count since midnight and
// blinks the colon. Stopping it leaves the cells with the last time shown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ui/display.h"

namespace qv {

// The eight characters the clock shows at tick count `t` (since midnight):
// hour with a blank for a leading 0, colon or blank, two minute digits, a
// blank and "am" or "pm". The computed minute 60 (the last ticks of an hour)
// shows as 00 of the next hour.
std::string clock_text(uint32_t t, bool colon);

class Clock {
 public:
  // CLOCK12(row, column [, attribute]): starts the clock there, or moves and
  // recolours it; the next tick shows the time (with a blank colon).
  void start(int row, int col, uint8_t attr);
  // UNCLOCK12(): stops it; its cells keep their last text.
  void stop() { installed_ = false; }
  bool installed() const { return installed_; }

  // The tick handler: `elapsed` ticks have passed, the count is now `t`.
  void on_ticks(Display& screen, uint32_t t, uint32_t elapsed);
  // Ticks until the clock next has new text to show; nullopt when stopped.
  std::optional<uint32_t> ticks_to_next_change() const;

  const std::string& text() const { return text_; }

 private:
  bool installed_ = false;
  int row_ = 0;
  int col_ = 0;
  uint8_t attr_ = 7;
  uint32_t countdown_ = 1;
  bool colon_ = true;
  std::string text_ = "        ";
};

}  // namespace qv
