// Timer ticks and the date from the wall clock.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qv::term
