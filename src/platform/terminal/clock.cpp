// Timer ticks and the date from the wall clock.
#include "platform/terminal/clock.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/ticks.h"

namespace qv::term {
namespace {

// Turns wall-clock time into ticks since local midnight, a date and millisecond waits. Only
// wall_now() reads the clock; the functions that need a moment take it as an argument and break it
// down here. Waits round up so as not to end early.
tm local_time(const timespec& now) {
  tm t{};
  const time_t secs = now.tv_sec;
  localtime_r(&secs, &t);
  return t;
}

int whole_ms(double ms) {
  // Casting a double beyond int's range is undefined, and UINT32_MAX ticks come to about 2.4e11
  // ms.
  if (ms >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(ms);
}

}  // namespace

uint32_t ticks_at(int hour, int minute, int second, long nanoseconds) {
  // A leap second (second 60) stays within the last second of the minute.
  if (second > 59) second = 59;
  const double seconds =
      hour * 3600.0 + minute * 60.0 + second + static_cast<double>(nanoseconds) / 1e9;
  return ticks::from_seconds(seconds);
}

uint32_t local_ticks(const timespec& now) {
  const tm t = local_time(now);
  return ticks_at(t.tm_hour, t.tm_min, t.tm_sec, now.tv_nsec);
}

CivilDate local_date(const timespec& now) {
  const tm t = local_time(now);
  return CivilDate{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
}

timespec wall_now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts;
}

int ticks_to_ms(uint32_t ticks) { return whole_ms(std::ceil(ticks * 1000.0 / ticks::kPerSecond)); }

int ms_until_ticks_pass(const timespec& now, uint32_t ticks) {
  // Without this, the part already under way would make the result negative, which poll() takes as
  // no limit.
  if (ticks == 0) return 0;
  const tm t = local_time(now);
  const double seconds = t.tm_hour * 3600.0 + t.tm_min * 60.0 + std::min(t.tm_sec, 59) +
                         static_cast<double>(now.tv_nsec) / 1e9;
  const double count = seconds * ticks::kPerSecond;
  const double under_way = count - std::floor(count);  // of the tick now counting, in [0, 1)
  // At count 100.25, one tick leaves 0.75 x 54.9 = 41.2 ms, so 42.
  return whole_ms(std::ceil((ticks - under_way) * 1000.0 / ticks::kPerSecond));
}

}  // namespace qv::term
