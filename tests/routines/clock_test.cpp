// The clock's text from the tick count, and its handler on the screen.
#include "routines/clock.h"

#include <gtest/gtest.h>

#include "support/headless_rig.h"

namespace qv {
namespace {

TEST(ClockText, FromTheTickCount) {
  struct Case {
    uint32_t t;
    const char* shown;
  };
  const Case cases[] = {
      {0, "12:00 am"},
      {852072, " 1:00 pm"},
      {65519, "12:59 am"},
      {65520, " 1:00 am"},
      {65543, " 1:00 am"},
      {655426, "10:00 am"},
      {786514, "12:00 pm"},
      {786528, "12:00 pm"},
      {1573039, "12:00 am"},
      {9 * 65544 + 41 * 1092, " 9:41 am"},
      {12 * 65544 + 5 * 1092, "12:05 pm"},
  };
  for (const Case& c : cases) EXPECT_EQ(clock_text(c.t, true), c.shown) << c.t;
  EXPECT_EQ(clock_text(0, false), "12 00 am");
}

TEST(ClockHandler, ShowsAtTheFirstTickThenEveryEighteenWithABlinkingColon) {
  test::HeadlessRig r;
  Display& screen = r.display;
  Clock clock;
  clock.start(1, 68, 30);
  clock.on_ticks(screen, 0, 1);
  EXPECT_EQ(r.text(1, 68, 8), "12 00 am");  // first recomputation: blank colon
  EXPECT_EQ(r.attr(1, 68), 30);
  EXPECT_EQ(clock.ticks_to_next_change(), 18u);
  screen.put_cells(1, 70, "X", 7);  // overwritten cells are repainted at the next tick
  clock.on_ticks(screen, 1, 1);
  EXPECT_EQ(r.text(1, 68, 8), "12 00 am");
  clock.on_ticks(screen, 18, 17);
  EXPECT_EQ(r.text(1, 68, 8), "12:00 am");
  clock.on_ticks(screen, 18 + 36, 36);  // two recomputations: the colon is back where it was
  EXPECT_EQ(r.text(1, 68, 8), "12:00 am");
}

TEST(ClockHandler, MovingLeavesTheOldCellsAndStoppingKeepsTheText) {
  test::HeadlessRig r;
  Display& screen = r.display;
  Clock clock;
  clock.start(1, 68, 30);
  clock.on_ticks(screen, 852072, 1);
  clock.start(2, 10, 31);
  clock.on_ticks(screen, 852072, 1);
  EXPECT_EQ(r.text(1, 68, 8), " 1 00 pm");
  EXPECT_EQ(r.text(2, 10, 8), " 1 00 pm");
  EXPECT_EQ(r.attr(2, 10), 31);
  clock.stop();
  clock.stop();  // harmless twice
  clock.on_ticks(screen, 900000, 100);
  EXPECT_EQ(r.text(2, 10, 8), " 1 00 pm");
  EXPECT_EQ(clock.ticks_to_next_change(), std::nullopt);
}

// The clock as the key poll drives it: a tick handler of the keyboard, on
// the headless platform's virtual time.
TEST(ClockOnTheKeyPoll, WakesTheWaitsItNeedsAndBlinksOnceASecond) {
  test::HeadlessRig r;
  r.platform.set_start_ticks(852072);  // 1:00 pm
  Clock clock;
  r.keyboard.add_tick_handler([&](uint32_t now, uint32_t elapsed) {
    clock.on_ticks(r.display, now, elapsed);
    return clock.ticks_to_next_change();
  });
  clock.start(1, 68, 30);
  EXPECT_EQ(r.keyboard.inkey(0.06), 0);  // one tick
  EXPECT_EQ(r.text(1, 68, 8), " 1 00 pm");
  EXPECT_EQ(r.attr(1, 75), 30);
  std::vector<std::string> shown;
  for (int second = 0; second < 3; ++second) {
    EXPECT_EQ(r.keyboard.inkey(18 / 18.2065), 0);
    shown.push_back(r.text(1, 68, 8));
    // Nothing else to wait for: the waits are cut to the clock's next change.
    ASSERT_TRUE(r.platform.last_wait_limit().has_value());
    EXPECT_LE(*r.platform.last_wait_limit(), 18u);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{" 1:00 pm", " 1 00 pm", " 1:00 pm"}));
  clock.stop();
  r.display.say(1, 68, "--------");
  EXPECT_EQ(r.keyboard.inkey(2.0), 0);
  EXPECT_EQ(r.text(1, 68, 8), "--------");
}

}  // namespace
}  // namespace qv
