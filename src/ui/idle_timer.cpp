// The idle timer's state and arithmetic.
#include "ui/idle_timer.h"

#include <algorithm>

#include "platform/ticks.h"

namespace qv {

void IdleTimer::set(uint32_t idle_ticks, std::string_view expr, std::optional<int> new_key) {
  idle_start.reset();
  if (expr.size() <= 3) {
    armed = false;
    expression.clear();
    ticks = 0;
    key = 27;
    return;
  }
  armed = true;
  expression = std::string(expr);
  ticks = idle_ticks;
  if (new_key) key = *new_key;
}

bool IdleTimer::due(uint32_t now) {
  if (!armed) return false;
  if (ticks == 0) return true;
  if (!idle_start) idle_start = now;
  return static_cast<uint32_t>(now - *idle_start) > ticks;
}

std::optional<uint32_t> IdleTimer::ticks_until_due(uint32_t now) const {
  if (!armed || expression.empty()) return std::nullopt;
  // Firing at every poll is paced to once a tick while nothing else happens.
  if (ticks == 0) return 1;
  uint32_t left = ticks == UINT32_MAX ? ticks : ticks + 1;
  if (idle_start) {
    const uint32_t gone = now - *idle_start;
    left = gone > ticks ? 1 : ticks + 1 - gone;
  }
  // The count starts again at midnight, which ends the period at once.
  const uint32_t to_midnight = now < ticks::kPerDay ? ticks::kPerDay - now : 1;
  return std::max<uint32_t>(1, std::min(left, to_midnight));
}

}  // namespace qv
