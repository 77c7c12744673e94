// The idle timer: when keyboard waits have seen no key for a number of
// ticks, an expression of the menu logic runs and a key may follow it.
//
// This is only the timer's state and arithmetic; the key poll (keyboard.cpp)
// runs the check and the expression. Elapsed idle time is the 32-bit
// difference of two since-midnight tick counts, so an idle period that spans
// midnight ends at the first poll after midnight.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

struct IdleTimer {
  bool armed = false;
  uint32_t ticks = 0;
  std::string expression;
  int key = 27;
  std::optional<uint32_t> idle_start;

  // TIMEOUT: an expression of 3 characters or fewer switches the timer off
  // (key back to 27); a longer one arms it with a fresh idle period. The
  // key changes only when `new_key` is given.
  void set(uint32_t idle_ticks, std::string_view expr, std::optional<int> new_key);
  // The idle check's timing at tick count `now`: records the idle start when
  // there is none and tells whether the timer fires.
  bool due(uint32_t now);
  // Ticks from `now` until the timer would fire (at least 1), or nullopt
  // when it has nothing to run.
  std::optional<uint32_t> ticks_until_due(uint32_t now) const;
};

}  // namespace qv
