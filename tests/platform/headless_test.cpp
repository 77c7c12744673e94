// The headless platform: virtual clock, scripted input, what a person sees.
#include "platform/headless.h"

#include <gtest/gtest.h>

#include "platform/ticks.h"

namespace qv {
namespace {

// Scripts keys, mouse events and signals at virtual times and checks when the platform hands them
// over. A wait moves the clock to the next scripted event or to its limit, whichever comes first,
// so nothing here depends on real time.
TEST(HeadlessPlatform, WaitJumpsToTheNextScriptedKeyOrTheLimit) {
  HeadlessPlatform p;
  p.key_at(500, 'a');
  p.wait(100);
  EXPECT_EQ(p.now(), 100u);
  EXPECT_FALSE(p.read_key());
  p.wait(std::nullopt);
  EXPECT_EQ(p.now(), 500u);
  EXPECT_EQ(p.read_key(), 'a');
  EXPECT_EQ(p.last_wait_limit(), std::nullopt);
  EXPECT_EQ(p.waits(), 2);
}

TEST(HeadlessPlatform, TicksRunFromTheStartTimeAndWrapAtMidnight) {
  HeadlessPlatform p;
  p.set_start_ticks(ticks::kPerDay - 2);
  EXPECT_EQ(p.ticks(), ticks::kPerDay - 2);
  // Two ticks before midnight plus three is one past it, so the count wraps to 1.
  p.advance(3);
  EXPECT_EQ(p.ticks(), 1u);
}

TEST(HeadlessPlatform, EndlessWaitWithoutScriptEndsTheRun) {
  HeadlessPlatform p;
  p.set_idle_limit(50);
  p.wait(40);  // within the idle allowance
  // The first wait used 40 of the 50 idle ticks; another 40 would exceed them. A wait with no
  // limit and nothing scripted can never end, so it throws too.
  EXPECT_THROW(p.wait(40), ScriptExhausted);
  EXPECT_THROW(p.wait(std::nullopt), ScriptExhausted);
}

TEST(HeadlessPlatform, MouseEventsOnlyWhileEnabledButMotionAlwaysCounts) {
  HeadlessPlatform p;
  p.move_at(0, 3, -2);
  EXPECT_FALSE(p.read_mouse_event());  // disabled: consumed, not delivered
  p.enable_mouse_events(true);
  p.move_at(0, 1, 1);
  ASSERT_TRUE(p.read_mouse_event());
  int dx = 0, dy = 0;
  p.read_motion(dx, dy);
  // Both moves are summed, 3 + 1 across and -2 + 1 down, although the first event was not
  // delivered. Reading resets the sums.
  EXPECT_EQ(dx, 4);
  EXPECT_EQ(dy, -1);
  p.read_motion(dx, dy);
  EXPECT_EQ(dx, 0);
}

TEST(HeadlessPlatform, ShownScreenIsTheLastPresentedOne) {
  HeadlessPlatform p;
  ScreenBuffer b(25, 80);
  b.put(3, 5, 0xC9, 0x1E);
  b.put(3, 6, 'A', 0x1E);
  // Drawing in the buffer shows nothing until present is called.
  EXPECT_EQ(p.shown_text(3, 5, 2), "  ");
  p.present(b);
  EXPECT_EQ(p.shown_text(3, 5, 2), "╔A");
  EXPECT_EQ(p.shown_attr(3, 6), 0x1E);
  EXPECT_EQ(p.shown_attr(99, 99), 0);  // off the screen
  EXPECT_EQ(p.shown_row(3).substr(0, 5), "     ");
}

TEST(HeadlessPlatform, ScheduledSignalArrivesAtItsTimeAndWakesAWait) {
  HeadlessPlatform p;
  p.signal_at(30, 15);
  EXPECT_EQ(p.pending_signal(), 0);
  // With no limit given, only the signal can end this wait.
  p.wait(std::nullopt);
  EXPECT_EQ(p.now(), 30u);
  EXPECT_EQ(p.pending_signal(), 15);
}

}  // namespace
}  // namespace qv
