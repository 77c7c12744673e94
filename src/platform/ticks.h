// Timer ticks: the PC's system timer, 1,193,180 / 65,536 Hz (about 18.2 a
// second), counting ticks since midnight from 0 to 1,573,039.
#pragma once

#include <cstdint>

namespace qv::ticks {

inline constexpr double kPerSecond = 1193180.0 / 65536.0;
inline constexpr uint32_t kPerDay = 1573040;

// The tick count at `seconds` after midnight (0 <= seconds < 86400).
constexpr uint32_t from_seconds(double seconds) {
  auto t = static_cast<uint32_t>(seconds * kPerSecond);
  return t >= kPerDay ? kPerDay - 1 : t;
}

// Ticks from `earlier` to `later` on the since-midnight count, as the 32-bit
// difference the timer arithmetic uses.
constexpr uint32_t elapsed(uint32_t earlier, uint32_t later) { return later - earlier; }

}  // namespace qv::ticks
