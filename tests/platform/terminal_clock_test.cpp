// Timer ticks and the date from the wall clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/terminal/clock.h"
#include "platform/ticks.h"

namespace qv::term {
namespace {

TEST(TerminalClock, TicksSinceMidnight) {
  EXPECT_EQ(ticks_at(0, 0, 0, 0), 0u);
  EXPECT_EQ(ticks_at(0, 0, 1, 0), 18u);
  EXPECT_EQ(ticks_at(1, 0, 0, 0), 65543u);
  EXPECT_EQ(ticks_at(12, 0, 0, 0), 786520u);
  EXPECT_EQ(ticks_at(23, 59, 59, 999999999), ticks::kPerDay - 1);
  EXPECT_EQ(ticks_at(23, 59, 60, 500000000), ticks_at(23, 59, 59, 500000000));  // leap second
}

TEST(TerminalClock, LocalTimeAndDate) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  // 2024-02-29 13:00:00.5 UTC
  const timespec t{1709211600, 500000000};
  EXPECT_EQ(local_ticks(t), ticks_at(13, 0, 0, 500000000));
  EXPECT_EQ(local_date(t), (CivilDate{2024, 2, 29}));
  ::setenv("TZ", "UTC-12", 1);  // twelve hours east: already the next day
  ::tzset();
  EXPECT_EQ(local_date(t), (CivilDate{2024, 3, 1}));
  EXPECT_EQ(local_ticks(t), ticks_at(1, 0, 0, 500000000));
}

TEST(TerminalClock, TicksToMilliseconds) {
  EXPECT_EQ(ticks_to_ms(0), 0);
  EXPECT_EQ(ticks_to_ms(1), 55);
  EXPECT_EQ(ticks_to_ms(18), 989);
  EXPECT_EQ(ticks_to_ms(1092), 59979);
  EXPECT_GT(ticks_to_ms(0xFFFFFFFFu), 0);
}

// A wait of N ticks ends when the tick count has moved on by N: a clock due
// at the next tick is drawn at that tick, not a whole tick after whatever
// woke the program last (a key that came just before the tick).
TEST(TerminalClock, AWaitOfTicksEndsAtTheTickBoundary) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  const time_t midnight = 1709164800;  // 2024-02-29 00:00:00 UTC
  // Wall time `ms_before` (negative: after) the start of tick `tick`.
  auto before_tick = [&](uint32_t tick, double ms_before) {
    const double s = tick / ticks::kPerSecond - ms_before / 1000.0;
    const double whole = std::floor(s);
    return timespec{midnight + static_cast<time_t>(whole), static_cast<long>((s - whole) * 1e9)};
  };
  const uint32_t tick = ticks_at(13, 0, 0, 0) + 7;
  struct Case {
    double ms_before;
    uint32_t ticks;
    int low, high;
  };
  for (const Case& c : {Case{5, 1, 5, 6}, Case{5, 3, 114, 116}, Case{-1, 1, 54, 55},
                        Case{30, 18, 963, 965}, Case{20, 0, 0, 0}}) {
    const timespec now = before_tick(tick, c.ms_before);
    ASSERT_EQ(local_ticks(now), c.ms_before > 0 ? tick - 1 : tick);
    const int ms = ms_until_ticks_pass(now, c.ticks);
    EXPECT_GE(ms, c.low) << c.ms_before << " ms before, " << c.ticks << " ticks";
    EXPECT_LE(ms, c.high) << c.ms_before << " ms before, " << c.ticks << " ticks";
  }
}

}  // namespace
}  // namespace qv::term
