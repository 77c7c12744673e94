// The mouse-to-keystroke translator: which keys mouse events give.
#include "input/mouse.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/headless_rig.h"

namespace qv {
namespace {

// Each test scripts mouse events on a headless platform, lets the keyboard poll, and compares the
// keys that come out with those expected. Keys are recorded with MOUSETRAP, but a button or motion
// gives one only after M_TRAPSET has put them in force. The helper here polls and takes until
// nothing is left, so it returns the keys in the order they were queued and leaves the keyboard
// empty for a later check.
std::vector<int> drain(Keyboard& kb) {
  std::vector<int> keys;
  while (kb.poll()) keys.push_back(kb.take());
  return keys;
}

MouseEvent press(bool left, bool right = false, bool middle = false, bool moved = false) {
  MouseEvent e;
  e.left = left, e.right = right, e.middle = middle, e.moved = moved;
  return e;
}

class Mouse : public ::testing::Test {
 protected:
  // The mouse has to be switched on before a test traps anything, since without it trap and
  // trap_set have no effect. The limit of 100 keeps keys from being dropped in tests that are not
  // about a full type-ahead.
  Mouse() {
    r.platform.set_mouse(true);
    r.keyboard.set_typeahead(100);
  }
  // The vector is taken by value so that Args has a named vector to refer to while fn runs. The
  // returned Value is dropped.
  void call(Value (*fn)(MouseTranslator&, Args), std::vector<Value> args) { fn(mouse, Args(args)); }
  // Left gives 13 and right 27. Motion (kind 3) takes its keys in the order up, down, left, right,
  // so here up gives 5, down 24 and sideways nothing.
  void runner_setup(int rate) {
    call(MOUSETRAP, {Value::number(0), Value::number(13)});
    call(MOUSETRAP, {Value::number(1), Value::number(27)});
    call(MOUSETRAP, {Value::number(3), Value::number(5), Value::number(24), Value::number(0),
                     Value::number(0)});
    call(M_TRAPSET, {});
    mouse.feed(rate);
  }
  // Declared before mouse, which is built from r.keyboard: members are constructed in this order
  // and destroyed in reverse.
  test::HeadlessRig r;
  MouseTranslator mouse{r.keyboard};
};

// The rig here never gets set_mouse(true), so key and speed stay 0 although both were set, while
// the feed rate is still accepted.
TEST_F(Mouse, WithoutADriverOnlyFeedWorks) {
  test::HeadlessRig none;
  MouseTranslator m(none.keyboard);
  std::vector<Value> none_args;
  EXPECT_EQ(ISMOUSE(m, Args(none_args)), Value(false));
  m.trap(0, std::vector<int>{13});
  m.set_speed(32);
  m.trap_set();
  EXPECT_EQ(m.keys().left, 0);
  EXPECT_EQ(m.speed(), 0);
  EXPECT_FALSE(none.platform.mouse_events_enabled());
  std::vector<Value> two{Value::number(2)};
  EXPECT_EQ(M_TRAPFEED(m, Args(two)).num().value, 2);
}

TEST_F(Mouse, FeedWithoutArgumentReportsTheRate) {
  std::vector<Value> none;
  EXPECT_EQ(M_TRAPFEED(mouse, Args(none)).num().value, 1);
  EXPECT_EQ(mouse.feed(std::nullopt), 1);
}

// One event gives at most one key: left and right together give only 13, and a press that also
// moved gives its button's key.
TEST_F(Mouse, ButtonsGiveTheirKeysLeftFirst) {
  runner_setup(1);
  r.platform.mouse_at(0, press(true, true));
  r.platform.mouse_at(0, press(false, true));
  r.platform.mouse_at(0, press(false, false, true));  // middle: no key set
  r.platform.mouse_at(0, press(true, false, false, true), 0, 80);
  EXPECT_EQ(drain(r.keyboard), (std::vector<int>{13, 27, 13}));
}

TEST_F(Mouse, FeedRateTwoTranslatesEveryThirdMotionEvent) {
  runner_setup(2);
  for (int i = 0; i < 9; ++i) r.platform.move_at(0, 0, -8);
  EXPECT_EQ(drain(r.keyboard), (std::vector<int>{5, 5}));  // the first one is held back
}

// The first translated motion after start-up gives no key when it is mainly
// vertical; a first one that is sideways gives its key, and holds nothing
// back after it.
TEST_F(Mouse, FirstTranslatedVerticalMotionIsHeldBack) {
  struct Case {
    std::vector<std::pair<int, int>> moves;
    std::vector<int> keys;
  };
  const std::vector<Case> cases = {
      {{{1, 16}}, {}},
      {{{1, 16}, {0, 8}}, {24}},
      {{{0, -8}, {0, -8}, {0, 8}}, {5, 24}},
      {{{16, 0}, {0, 8}}, {4, 24}},
      {{{-8, 8}, {0, -8}}, {19, 5}},  // |dx| = |dy| is sideways
  };
  for (const Case& c : cases) {
    test::HeadlessRig rig;
    rig.platform.set_mouse(true);
    rig.keyboard.set_typeahead(100);
    MouseTranslator m(rig.keyboard);
    m.trap(3, std::vector<int>{5, 24, 19, 4});
    m.trap_set();
    m.feed(0);
    for (auto [dx, dy] : c.moves) rig.platform.move_at(0, dx, dy);
    EXPECT_EQ(drain(rig.keyboard), c.keys) << c.moves.size() << " moves";
  }
}

// Had the sideways reading not been used up, the vertical sum at the end would be 8 + 8 + 8 - 24 =
// 0 and no key would come.
TEST_F(Mouse, SidewaysMotionGivesNoKeyButCountsAndUsesUpTheMotion) {
  runner_setup(1);
  r.platform.move_at(0, 0, 8);    // skipped (counter 0 -> 1)
  r.platform.move_at(0, 40, 8);   // translated: mostly sideways, no key
  r.platform.move_at(0, 0, 8);    // skipped
  r.platform.move_at(0, 0, -24);  // translated: reads only -16 since the last reading
  EXPECT_EQ(drain(r.keyboard), (std::vector<int>{5}));
}

// At (8, 8) the right key 4 wins over down, at (-8, 8) the left key 19. No motion at all, though
// equal too, gives nothing.
TEST_F(Mouse, EqualMotionCountsAsSideways) {
  call(MOUSETRAP, {Value::number(3), Value::number(5), Value::number(24), Value::number(19),
                   Value::number(4)});
  call(M_TRAPSET, {});
  mouse.feed(0);
  r.platform.move_at(0, 8, 8);
  r.platform.move_at(0, -8, 8);
  r.platform.move_at(0, 0, 0);
  EXPECT_EQ(drain(r.keyboard), (std::vector<int>{4, 19}));
}

TEST_F(Mouse, TrapChangesTakeEffectAtTheNextTrapSet) {
  runner_setup(1);
  call(MOUSETRAP, {Value::number(0), Value::number(0)});
  EXPECT_TRUE(mouse.registered().left);
  call(M_TRAPSET, {});
  EXPECT_FALSE(mouse.registered().left);
  r.platform.mouse_at(0, press(true));
  EXPECT_TRUE(drain(r.keyboard).empty());
}

TEST_F(Mouse, OtherKindsChangeNothing) {
  runner_setup(1);
  const MouseKeys before = mouse.keys();
  call(MOUSETRAP, {Value::number(4), Value::number(13)});
  call(MOUSETRAP, {Value::number(-1), Value::number(13)});
  EXPECT_EQ(mouse.keys().left, before.left);
  EXPECT_EQ(mouse.keys().middle, 0);
}

TEST_F(Mouse, TrapFreeStopsKeysAndKeepsThoseWaiting) {
  runner_setup(1);
  r.platform.mouse_at(0, press(true));
  // This poll must come before M_TRAPFREE: it turns the first press into a waiting 13, while the
  // second press finds events switched off.
  EXPECT_TRUE(r.keyboard.poll());
  call(M_TRAPFREE, {});
  r.platform.mouse_at(0, press(true));
  EXPECT_EQ(drain(r.keyboard), (std::vector<int>{13}));
  EXPECT_FALSE(r.platform.mouse_events_enabled());
}

// The presses are all translated in the first poll, before drain takes a key. Otherwise each take
// would make room for another 27.
TEST_F(Mouse, KeysFindingTheTypeAheadFullAreDropped) {
  runner_setup(1);
  r.keyboard.set_typeahead(2);
  for (int i = 0; i < 5; ++i) r.platform.mouse_at(0, press(false, true));
  EXPECT_EQ(drain(r.keyboard), (std::vector<int>{27, 27}));
}

TEST_F(Mouse, MaskFollowsTheKeysAndEmptyMaskRegistersNoEvents) {
  EXPECT_TRUE(mouse.mask().empty());
  call(M_TRAPSET, {});
  EXPECT_FALSE(r.platform.mouse_events_enabled());
  // One key that is not 0 is enough to put motion in the mask, and the mask shows it before any
  // M_TRAPSET.
  call(MOUSETRAP, {Value::number(3), Value::number(0), Value::number(0), Value::number(19)});
  EXPECT_TRUE(mouse.mask().motion);
  EXPECT_FALSE(mouse.mask().left);
}

TEST_F(Mouse, ShutdownSwitchesTranslationOff) {
  runner_setup(1);
  call(M_SPEED, {Value::number(32)});
  EXPECT_EQ(mouse.speed(), 32);
  mouse.shutdown();
  EXPECT_FALSE(r.platform.mouse_events_enabled());
  EXPECT_TRUE(mouse.registered().empty());
}

}  // namespace
}  // namespace qv
