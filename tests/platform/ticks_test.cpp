// The wait for the next ticks of the timer, as the console platform times
// its wait for input.
#include "platform/ticks.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(Ticks, AWaitForTicksEndsAtTheTickBoundary) {
  const double tick = 1.0 / ticks::kPerSecond;  // about 54.9 ms
  struct Case {
    double seconds;
    uint32_t n;
    uint32_t ms;
  };
  const Case cases[] = {
      {0.0, 1, 55},                 // a whole tick from its start
      {tick * 0.5, 1, 28},          // the rest of the tick under way
      {tick * 10.25, 2, 97},        // the rest, then one whole tick
      {3600.0, 0, 0},               // nothing to wait for (inside a tick: at once)
      {0.0, 18, 989},               // about a second
      {0.0, 2000000000, 86400000},  // never more than a day
  };
  for (const Case& c : cases)
    EXPECT_EQ(ticks::ms_until_pass(c.seconds, c.n), c.ms) << c.seconds << " " << c.n;
}

}  // namespace
}  // namespace qv
