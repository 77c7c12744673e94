// WAITKEY, STRSTUFF and TIMEOUT in their frame forms.
#include "input/keywait.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/keys.h"
#include "support/headless_rig.h"

namespace qv {
namespace {

class KeyWaitTest : public ::testing::Test {
 protected:
  int waitkey_call(std::vector<Value> args) {
    return static_cast<int>(WAITKEY(r.keyboard, Args(args)).num().value);
  }
  // Goes through the frame form under test, unlike `r.keyboard.stuff`, which puts in a single key
  // code directly.
  void stuff(std::string_view text) {
    std::vector<Value> args{Value(text)};
    STRSTUFF(r.keyboard, Args(args));
  }
  test::HeadlessRig r;
};

TEST_F(KeyWaitTest, WithoutArgumentReturnsAtOnceAndSetsLastKey) {
  // A last key other than 0 is set beforehand, so the 0 read afterwards proves that an empty wait
  // resets it.
  r.keyboard.set_lastkey(65);
  EXPECT_EQ(waitkey_call({}), 0);
  EXPECT_EQ(r.keyboard.lastkey(), 0);
  EXPECT_EQ(r.platform.now(), 0u);
  stuff("\x1B");
  EXPECT_EQ(waitkey_call({}), 27);
  EXPECT_EQ(r.keyboard.lastkey(), 27);
}

TEST_F(KeyWaitTest, TimedWaitLastsItsTicks) {
  EXPECT_EQ(waitkey_call({Value::number(18)}), 0);
  EXPECT_EQ(r.platform.now(), 18u);
  EXPECT_EQ(r.keyboard.lastkey(), 0);
  // `key_after` counts from the present tick: 18 + 5 = 23, where the second wait ends early
  // instead of at 36.
  r.platform.key_after(5, 'p');
  EXPECT_EQ(waitkey_call({Value::number(18)}), 'p');
  EXPECT_EQ(r.platform.now(), 23u);
}

// The keys arrive far later than any short default limit would allow, and the text argument must
// behave like the number 0.
TEST_F(KeyWaitTest, ZeroOrNonNumberWaitsWithoutLimit) {
  r.platform.key_at(100000, 'P');
  EXPECT_EQ(waitkey_call({Value::number(0)}), 'P');
  r.platform.key_after(50000, 'q');
  EXPECT_EQ(waitkey_call({Value("x")}), 'q');
}

// The hot key at tick 3 is consumed by its procedure and not returned; the same wait then goes on
// until the key at tick 9.
TEST_F(KeyWaitTest, HotKeyRunsAndTheWaitGoesOn) {
  int ran = 0;
  r.registry.define("HOT", [&](Args) {
    ++ran;
    return Value(true);
  });
  r.keyboard.set_key(key::kF1, "HOT");
  r.platform.key_at(3, key::kF1);
  r.platform.key_at(9, 'y');
  EXPECT_EQ(waitkey_call({Value::number(0)}), 'y');
  EXPECT_EQ(ran, 1);
  r.platform.key(key::kF1);
  EXPECT_EQ(waitkey_call({}), 0);  // one step: the hot key ran, nothing else waits
  EXPECT_EQ(ran, 2);
}

// The procedure alone uses 30 ticks, more than the limit of 20, so the wait must end at once at
// tick 30. Starting the count again after the hot key would end it at 50.
TEST_F(KeyWaitTest, TicksOfALongHotKeyCountTowardsTheLimit) {
  r.registry.define("SLOW", [&](Args) {
    r.platform.advance(30);
    return Value(true);
  });
  r.keyboard.set_key(key::kF1, "SLOW");
  r.platform.key(key::kF1);
  r.platform.key_at(100, 'z');
  EXPECT_EQ(waitkey_call({Value::number(20)}), 0);
  EXPECT_EQ(r.platform.now(), 30u);
}

// The directly stuffed key comes out first, so the text is added behind what already waits. An
// empty text adds nothing.
TEST_F(KeyWaitTest, StrstuffFeedsTheNextWaitsInOrder) {
  r.keyboard.stuff('a');
  stuff(std::string(3, '\x05'));
  EXPECT_EQ(r.keyboard.read(), 'a');
  for (int i = 0; i < 3; ++i) EXPECT_EQ(r.keyboard.read(), key::kUp);
  stuff("");
  EXPECT_EQ(r.keyboard.waiting(), 0u);
}

TEST_F(KeyWaitTest, StrstuffDropsWhatFindsTheTypeAheadFull) {
  r.keyboard.set_typeahead(100);
  stuff(std::string(100, 'k'));
  stuff("x");
  EXPECT_EQ(r.keyboard.waiting(), 100u);
  // With a type-ahead of size 0 there is no room for even one key, so the whole text is dropped.
  r.keyboard.set_typeahead(0);
  stuff("abc");
  EXPECT_EQ(r.keyboard.waiting(), 0u);
}

TEST_F(KeyWaitTest, TimeoutFrameFormReadsLongTicksAndOptionalKey) {
  std::vector<Value> a{Value::number(5 * 1080), Value("inactivity()"), Value::number(26)};
  TIMEOUT(r.keyboard, Args(a));
  EXPECT_TRUE(r.keyboard.idle_timer().armed);
  EXPECT_EQ(r.keyboard.idle_timer().ticks, 5400u);
  EXPECT_EQ(r.keyboard.idle_timer().key, 26);
  std::vector<Value> two{Value::number(-1), Value("other()")};
  TIMEOUT(r.keyboard, Args(two));
  EXPECT_EQ(r.keyboard.idle_timer().ticks, 0xFFFFFFFFu);  // a 32-bit count
  EXPECT_EQ(r.keyboard.idle_timer().key, 26);             // two arguments: kept
  // Ticks and key equal those of the first call and only the expression differs, yet the timer
  // ends disarmed and its key becomes 27, not the 26 passed in.
  std::vector<Value> off{Value::number(5400), Value("f()"), Value::number(26)};
  TIMEOUT(r.keyboard, Args(off));
  EXPECT_FALSE(r.keyboard.idle_timer().armed);
  EXPECT_EQ(r.keyboard.idle_timer().key, 27);
}

// The wait has no limit of its own and no key is typed, so only the timer can end it. It fires one
// tick after the 1080 idle ticks, at 1081.
TEST_F(KeyWaitTest, InactivityTimerDeliversItsKeyToAWaitkey) {
  r.keyboard.set_typeahead(100);
  r.registry.define("INACTIVITY", [](Args) { return Value(false); });
  timeout(r.keyboard, 1080, "inactivity()", 26);
  EXPECT_EQ(waitkey(r.keyboard, 0), 26);
  EXPECT_EQ(r.platform.now(), 1081u);
}

}  // namespace
}  // namespace qv
