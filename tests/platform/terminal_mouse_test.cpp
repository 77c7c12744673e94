// Mouse reports: the SGR and legacy forms, and the tracker's events and
// mickeys.
#include <gtest/gtest.h>

#include "platform/terminal/mouse.h"

namespace qv::term {
namespace {

using Button = MouseReport::Button;

// Parameters are button code, column and row, with the two coordinates counted from 1, so
// "1;80;25" becomes column 79, row 24. The final byte tells a press (M) from a release (m). In the
// code, 32 marks motion on top of the button: 35 is 32 + 3, motion with no button, and 32 alone is
// a drag with button 0, the left one.
TEST(TerminalMouse, SgrReports) {
  struct Case {
    const char* params;
    char final;
    MouseReport want;
  };
  const Case cases[] = {
      {"0;1;1", 'M', {Button::kLeft, false, false, 0, 0}},
      {"0;1;1", 'm', {Button::kLeft, false, true, 0, 0}},
      {"1;80;25", 'M', {Button::kMiddle, false, false, 79, 24}},
      {"2;5;6", 'M', {Button::kRight, false, false, 4, 5}},
      {"35;3;4", 'M', {Button::kNone, true, false, 2, 3}},   // motion, no button
      {"32;3;4", 'M', {Button::kLeft, true, false, 2, 3}},   // drag with the left button
      {"16;3;4", 'M', {Button::kLeft, false, false, 2, 3}},  // Ctrl held: still a left press
      {"64;9;9", 'M', {Button::kWheelUp, false, false, 8, 8}},
      {"65;9;9", 'M', {Button::kWheelDown, false, false, 8, 8}},
      {"128;9;9", 'M', {Button::kOther, false, false, 8, 8}},
      {"0;300;200", 'M', {Button::kLeft, false, false, 299, 199}},  // beyond 223 columns
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    // The result must be checked before it is dereferenced; a failed ASSERT leaves the whole test,
    // so the later cases are then not run.
    auto r = parse_sgr_mouse(c.params, c.final);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, c.want);
  }
}

// A report needs exactly three decimal fields. Empty fields, stray letters, a fourth field and an
// overlong number are refused, and so is coordinate 0, which would turn into cell -1.
TEST(TerminalMouse, MalformedSgrReports) {
  for (const char* p :
       {"", "0", "0;1", "0;1;1;1", "a;1;1", "0;0;1", "0;1;0", "0;;1", "0;1;1a", "0;1234567;1"}) {
    SCOPED_TRACE(p);
    EXPECT_FALSE(parse_sgr_mouse(p, 'M'));
  }
  EXPECT_FALSE(parse_sgr_mouse("0;1;1", 'x'));
}

// Each legacy byte carries its value plus 32, and coordinates count from 1: 42 - 32 - 1 gives
// column 9 and 38 - 32 - 1 gives row 5.
TEST(TerminalMouse, LegacyReports) {
  EXPECT_EQ(parse_x10_mouse(32, 33, 33), (MouseReport{Button::kLeft, false, false, 0, 0}));
  EXPECT_EQ(parse_x10_mouse(34, 42, 38), (MouseReport{Button::kRight, false, false, 9, 5}));
  // Code 3 (35 - 32) is a release that does not say which button, hence kNone. With the motion bit
  // added, 67 - 32 = 35, it is plain movement instead.
  EXPECT_EQ(parse_x10_mouse(35, 33, 33), (MouseReport{Button::kNone, false, true, 0, 0}));
  EXPECT_EQ(parse_x10_mouse(67, 40, 33), (MouseReport{Button::kNone, true, false, 7, 0}));
  EXPECT_EQ(parse_x10_mouse(96, 33, 33), (MouseReport{Button::kWheelUp, false, false, 0, 0}));
}

MouseReport motion_to(int col, int row) { return {Button::kNone, true, false, col, row}; }

// Each event's motion reaches the counters when the event is taken, as if
// the reports had come one by one.
TEST(TerminalMouse, MotionCountsMickeysSinceTheLastReading) {
  MouseTracker t;
  t.set_events_enabled(true);
  t.report(motion_to(10, 5));  // the first report only fixes the position
  EXPECT_FALSE(t.next_event());
  t.report(motion_to(12, 5));
  t.report(motion_to(12, 4));
  int dx = 0;
  int dy = 0;
  t.take_motion(dx, dy);
  EXPECT_EQ(dx, 0);  // no event taken yet
  EXPECT_EQ(dy, 0);
  auto e = t.next_event();
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->moved);
  EXPECT_FALSE(e->left);
  t.take_motion(dx, dy);
  EXPECT_EQ(dx, 16);
  EXPECT_EQ(dy, 0);
  ASSERT_TRUE(t.next_event());
  ASSERT_TRUE(t.next_event() == std::nullopt);
  t.take_motion(dx, dy);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, -8);
  t.take_motion(dx, dy);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);
}

// Events dropped when the translator goes off keep their motion.
TEST(TerminalMouse, SwitchingEventsOffKeepsTheQueuedMotion) {
  MouseTracker t;
  t.set_events_enabled(true);
  t.report(motion_to(10, 5));
  t.report(motion_to(10, 7));
  t.set_events_enabled(false);
  EXPECT_FALSE(t.next_event());
  int dx = 0;
  int dy = 0;
  t.take_motion(dx, dy);
  EXPECT_EQ(dy, 16);
}

// The release is the second report, yet the right press comes out second, which shows that
// releases take no place in the queue. The first report here is a press, and it yields an event
// although no position was known before.
TEST(TerminalMouse, PressesBecomeButtonEventsReleasesNothing) {
  MouseTracker t;
  t.set_events_enabled(true);
  t.report({Button::kLeft, false, false, 3, 3});
  t.report({Button::kLeft, false, true, 3, 3});
  t.report({Button::kRight, false, false, 3, 3});
  t.report({Button::kMiddle, false, false, 3, 3});
  auto left = t.next_event();
  auto right = t.next_event();
  auto middle = t.next_event();
  ASSERT_TRUE(left && right && middle);
  EXPECT_TRUE(left->left && !left->right && !left->moved);
  EXPECT_TRUE(right->right && !right->left);
  EXPECT_TRUE(middle->middle);
  EXPECT_FALSE(t.next_event());
}

TEST(TerminalMouse, PressAtANewCellCountsTheMotionButIsAPress) {
  MouseTracker t;
  t.set_events_enabled(true);
  t.report(motion_to(0, 0));
  // Going from row 0 to row 2 adds 16 mickeys, but the report queues a single event, flagged as a
  // press and not as motion.
  t.report({Button::kLeft, false, false, 0, 2});
  auto e = t.next_event();
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->left);
  EXPECT_FALSE(e->moved);
  int dx = 0;
  int dy = 0;
  t.take_motion(dx, dy);
  EXPECT_EQ(dy, 16);
}

TEST(TerminalMouse, WheelStepIsOneCellOfMotion) {
  MouseTracker t;
  t.set_events_enabled(true);
  t.report({Button::kWheelUp, false, false, 5, 5});
  t.report({Button::kWheelDown, false, false, 5, 5});
  t.report({Button::kWheelDown, false, false, 5, 5});
  for (int i = 0; i < 3; ++i) {
    auto e = t.next_event();
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->moved);
  }
  int dx = 0;
  int dy = 0;
  t.take_motion(dx, dy);
  EXPECT_EQ(dy, 8);
}

// Three columns at 8 mickeys give 24 though events are off; the switch governs the queue, not the
// counters.
TEST(TerminalMouse, CountersRunWhileEventsAreOff) {
  MouseTracker t;
  t.report(motion_to(1, 1));
  t.report(motion_to(4, 1));
  t.report({Button::kLeft, false, false, 4, 1});
  EXPECT_FALSE(t.next_event());
  int dx = 0;
  int dy = 0;
  t.take_motion(dx, dy);
  EXPECT_EQ(dx, 24);
  // Switching events off drops those not yet read.
  t.set_events_enabled(true);
  t.report({Button::kLeft, false, false, 4, 1});
  t.set_events_enabled(false);
  t.set_events_enabled(true);
  EXPECT_FALSE(t.next_event());
}

TEST(TerminalMouse, QueueAndCountersAreBounded) {
  MouseTracker t;
  t.set_events_enabled(true);
  // Apart from the first, each report moves by 1000 columns, so thousands of motion events compete
  // for a queue that may hold at most 64.
  for (int i = 0; i < 10000; ++i) t.report(motion_to(i % 2 ? 1000 : 0, 0));
  int n = 0;
  while (t.next_event()) ++n;
  EXPECT_LE(n, 64);
  int dx = 0;
  int dy = 0;
  t.take_motion(dx, dy);
  EXPECT_LE(dx, 32767);
}

}  // namespace
}  // namespace qv::term
