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

// Milliseconds from `seconds` after midnight until the tick count has gone
// up by `n`, rounded up: the rest of the tick under way, then whole ticks
// (a wait of one tick ends at the next tick). At most a day.
constexpr uint32_t ms_until_pass(double seconds, uint32_t n) {
  const double now_ticks = seconds * kPerSecond;
  const double target = (static_cast<double>(static_cast<uint64_t>(now_ticks)) + n) / kPerSecond;
  const double ms = (target - seconds) * 1000.0 + 0.999;
  return ms <= 0 ? 0 : ms >= 86400000.0 ? 86400000u : static_cast<uint32_t>(ms);
}

}  // namespace qv::ticks
