// The type-ahead, the key poll with its hooks and idle timer, hot keys,
// function keys and key waiting.
#include "ui/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/ticks.h"
#include "runtime/failure.h"
#include "support/headless_rig.h"

namespace qv {
namespace {

using test::HeadlessRig;

// inkey() without an argument polls once and returns 0 for "no key", which ends the loop. A
// waiting key with code 0 would end it too, so tests that need such a key call take() instead.
std::vector<int> drain(Keyboard& kb) {
  std::vector<int> keys;
  while (int k = kb.inkey()) keys.push_back(k);
  return keys;
}

TEST(TypeAhead, HoldsSixteenUntilChangedAndDropsWhatFindsItFull) {
  HeadlessRig r;
  EXPECT_EQ(r.keyboard.typeahead_size(), 16u);
  // Twenty keys are offered and the last four find the buffer full. The newest keys are lost, not
  // the oldest.
  for (int i = 0; i < 20; ++i) r.keyboard.stuff('a' + i);
  EXPECT_EQ(r.keyboard.waiting(), 16u);
  r.keyboard.set_typeahead(100);
  for (int i = 0; i < 100; ++i) r.keyboard.stuff('x');
  // The hundred 'x' before it leave no room, so 'y' must not show up as the last key below.
  r.keyboard.stuff_text("y");
  EXPECT_EQ(r.keyboard.waiting(), 100u);
  const auto keys = drain(r.keyboard);
  EXPECT_EQ(keys.size(), 100u);
  EXPECT_EQ(keys.back(), 'x');
}

TEST(TypeAhead, SizeZeroHoldsNothingButTypedKeysStillArrive) {
  HeadlessRig r;
  r.keyboard.set_typeahead(0);
  // Both ways of stuffing need room in the buffer and have none. Keys from the platform are handed
  // straight to the reader.
  r.keyboard.stuff('s');
  r.keyboard.stuff_text("abc");
  EXPECT_EQ(r.keyboard.waiting(), 0u);
  r.platform.type("kl");
  EXPECT_EQ(r.keyboard.inkey(), 'k');
  EXPECT_EQ(r.keyboard.inkey(), 'l');
  EXPECT_EQ(r.keyboard.inkey(), 0);
}

TEST(TypeAhead, TypedKeysWaitInThePlatformWhileItIsFull) {
  HeadlessRig r;
  // Only two keys fit at a time. The others stay with the platform until a read makes room, so
  // nothing typed is lost and the order holds.
  r.keyboard.set_typeahead(2);
  r.platform.type("abcd");
  EXPECT_EQ(drain(r.keyboard), (std::vector<int>{'a', 'b', 'c', 'd'}));
}

TEST(TypeAhead, EveryByteIsAKeyAndInvalidCodesAreDropped) {
  HeadlessRig r;
  // The length is given because the text begins with a zero byte, at which a plain C string would
  // end. 0xFF has to arrive as 255 and not as -1, so bytes count as unsigned.
  r.keyboard.stuff_text(std::string("\0\xFF\x1A", 3));
  r.keyboard.stuff(256);
  r.keyboard.stuff(-1000);
  r.keyboard.stuff(key::kF12);
  // A code that is no key is dropped when it comes from the platform too, which is why the last
  // poll() finds nothing.
  r.platform.key(5000);
  // take() reads key 0 too, which INKEY() cannot tell from "none".
  EXPECT_EQ(r.keyboard.take(), 0);
  EXPECT_EQ(r.keyboard.take(), 255);
  EXPECT_EQ(r.keyboard.take(), 26);
  EXPECT_EQ(r.keyboard.take(), key::kF12);
  EXPECT_FALSE(r.keyboard.poll());
}

// The terminal's Ctrl-C is PgDn to every reader; only the note says where
// it came from. It cannot be stuffed, and it passes a type-ahead of size 0.
TEST(TypeAhead, TheTerminalsCtrlCIsTakenAsPgDnWithANote) {
  // Size 16 sends the key through the buffer and size 0 passes around it. Both ways must translate
  // it and set the note.
  for (size_t size : {16u, 0u}) {
    HeadlessRig r;
    r.keyboard.set_typeahead(size);
    r.keyboard.stuff(key::kTerminalCtrlC);
    EXPECT_EQ(r.keyboard.waiting(), 0u);
    r.platform.key(key::kTerminalCtrlC);
    r.platform.key(key::kPgDn);
    EXPECT_EQ(r.keyboard.inkey(), key::kPgDn) << size;
    EXPECT_EQ(r.keyboard.lastkey(), key::kPgDn);
    EXPECT_TRUE(r.keyboard.last_was_ctrl_c());
    EXPECT_EQ(r.keyboard.inkey(), key::kPgDn);
    // The note belongs to the last key read. A real PgDn gives the same code but clears it.
    EXPECT_FALSE(r.keyboard.last_was_ctrl_c());
  }
}

// A character that has no form on the screen reaches only the waits that
// ask for it (LASTKEY() then names it); any other wait drops it, so one
// typed while a menu waits does not turn up in an entry opened later. It
// cannot be stuffed, but a wait that took it may put it back.
TEST(TypeAhead, AForeignCharacterReachesOnlyTheWaitsThatAskForIt) {
  const KeyWait asks{.foreign_chars = true};
  for (size_t size : {16u, 0u}) {
    SCOPED_TRACE(size);
    HeadlessRig r;
    r.keyboard.set_typeahead(size);
    for (int k : {key::kForeignChar, int{'a'}, key::kForeignChar, key::kForeignChar, int{'b'}})
      r.platform.key(k);
    EXPECT_EQ(r.keyboard.inkey(), 'a');
    EXPECT_EQ(r.keyboard.read(asks, 1), key::kForeignChar);
    EXPECT_EQ(r.keyboard.lastkey(), key::kForeignChar);
    EXPECT_EQ(r.keyboard.inkey(), 'b');
    r.platform.key(key::kForeignChar);
    EXPECT_FALSE(r.keyboard.poll());
    EXPECT_EQ(r.keyboard.read(asks, 1), 0);
    r.keyboard.stuff(key::kForeignChar);
    EXPECT_EQ(r.keyboard.waiting(), 0u);
    r.keyboard.push_ahead(key::kForeignChar);
    EXPECT_EQ(r.keyboard.read(asks, 1), key::kForeignChar);
  }
}

TEST(TypeAhead, KeyboardTextComesBeforeWaitingKeysAndClearEmptiesAll) {
  HeadlessRig r;
  r.keyboard.stuff_text("zz");
  // Text given to keyboard() replaces what was waiting, so "zz" is gone. 'c' is stuffed afterwards
  // and follows the text.
  r.keyboard.keyboard("ab");  // empties the type-ahead first
  r.keyboard.stuff('c');
  EXPECT_EQ(drain(r.keyboard), (std::vector<int>{'a', 'b', 'c'}));
  EXPECT_EQ(r.keyboard.lastkey(), 'c');
  r.keyboard.keyboard("q");
  r.keyboard.stuff('w');
  // clear() has to drop both the keyboard() text and the stuffed key.
  r.keyboard.clear();
  EXPECT_EQ(r.keyboard.inkey(), 0);
  EXPECT_EQ(r.keyboard.lastkey(), 'c');  // nothing read: LASTKEY() unchanged
}

// A hot-key procedure that must end the wait it interrupted puts its key
// ahead of the keys typed after the hot key, which then follow in order.
TEST(TypeAhead, AKeyPushedAheadIsReadBeforeEverythingWaiting) {
  HeadlessRig r;
  r.keyboard.stuff_text("ab");
  // The pushed key goes before "ab" although it came later. The second push is out of range and
  // leaves the queue as it is.
  r.keyboard.push_ahead(26);
  r.keyboard.push_ahead(1000);  // no key code: dropped
  EXPECT_EQ(drain(r.keyboard), (std::vector<int>{26, 'a', 'b'}));
}

TEST(Inkey, WaitsTheGivenSecondsWithFractions) {
  HeadlessRig r;
  // Inkey() with a time waits that long, and a fraction of a tick is cut off, so 9.1 ticks become
  // 9.
  EXPECT_EQ(r.keyboard.inkey(0.5), 0);
  EXPECT_EQ(r.platform.now(), 9u);  // 0.5 s = 9.1 ticks
  // The key is due 30 ticks from now, at 9 + 30 = 39. One second is 18 whole ticks, so the next
  // wait gives up at 27.
  r.platform.key_after(30, 'k');
  EXPECT_EQ(r.keyboard.inkey(1.0), 0);
  EXPECT_EQ(r.platform.now(), 27u);
  // An explicit 0 waits without limit, unlike a call with no argument, which does not wait at all.
  EXPECT_EQ(r.keyboard.inkey(0.0), 'k');  // 0: no limit
  EXPECT_EQ(r.platform.now(), 39u);
}

TEST(Inkey, ATimedWaitSpanningMidnightLastsItsTime) {
  HeadlessRig r;
  // The tick count of the day starts again at midnight, 5 ticks into this wait. The wait must
  // still last 18 ticks, 5 before midnight and 13 after.
  r.platform.set_start_ticks(ticks::kPerDay - 5);
  EXPECT_EQ(r.keyboard.inkey(1.0), 0);
  EXPECT_EQ(r.platform.now(), 18u);
}

// HELPER records its three arguments as "procedure|line|variable". It also moves the cursor away,
// so that a test can see whether the keyboard puts it back.
class HotKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    r.registry.define("HELPER", [this](Args a) {
      calls.push_back(std::string(a[0].text_or_empty()) + "|" +
                      std::to_string(static_cast<int>(a[1].number_or_zero())) + "|" +
                      std::string(a[2].text_or_empty()));
      r.display.move_cursor(20, 20);
      return Value(true);
    });
  }
  HeadlessRig r;
  std::vector<std::string> calls;
};

TEST_F(HotKeys, ABoundKeyRunsItsProcedureInsteadOfBeingDelivered) {
  // The procedure is bound in lower case and defined in upper case, so names match without regard
  // to case.
  ASSERT_TRUE(r.keyboard.set_key(key::function_key(1), "helper"));
  // The frame supplies the first two arguments, the running procedure and its line. The third
  // comes from the KeyWait.
  ProcFrame frame(r.procs, "SELMENU");
  frame.line(7);
  r.display.move_cursor(3, 4);
  r.platform.key(key::kF1);
  r.platform.key('x');
  // F1 is used up by the procedure, and the same read goes on waiting until it can deliver 'x'.
  EXPECT_EQ(r.keyboard.read(KeyWait{true, "PASSWORD"}), 'x');
  EXPECT_EQ(calls, (std::vector<std::string>{"SELMENU|7|PASSWORD"}));
  EXPECT_EQ(r.display.buffer().cursor_row(), 3);  // the cursor is put back
  EXPECT_EQ(r.display.buffer().cursor_col(), 4);
}

// Hot keys act only in read() with a wait that allows them. inkey() and wait_key() hand over the
// bound key itself.
TEST_F(HotKeys, InkeyAndPlainWaitsDeliverTheKey) {
  r.keyboard.set_key('h', "HELPER");
  r.platform.type("hh");
  EXPECT_EQ(r.keyboard.inkey(0.0), 'h');
  EXPECT_EQ(r.keyboard.wait_key(), 'h');
  EXPECT_TRUE(calls.empty());
}

TEST_F(HotKeys, MissingProcedureIsAcceptedAndTheKeyDelivered) {
  // Binding succeeds even though no such procedure is defined. The name is looked up when the key
  // is pressed, and if nothing is found the key is delivered as usual.
  EXPECT_TRUE(r.keyboard.set_key(17, "COMMANDMEN"));
  r.platform.key(17);
  EXPECT_EQ(r.keyboard.read(), 17);
}

TEST_F(HotKeys, AtMostThirtyThreeBindingsAndEmptyNameRemoves) {
  // Keys 100 to 132 take all 33 places. Key 200 is then refused until removing the binding of 101
  // frees a place.
  for (int k = 0; k < 33; ++k) ASSERT_TRUE(r.keyboard.set_key(100 + k, "HELPER"));
  EXPECT_FALSE(r.keyboard.set_key(200, "HELPER"));
  EXPECT_TRUE(r.keyboard.set_key(100, "OTHER"));  // rebinding needs no new slot
  EXPECT_TRUE(r.keyboard.set_key(101, ""));
  EXPECT_TRUE(r.keyboard.set_key(200, "HELPER"));
  EXPECT_EQ(r.keyboard.bindings().hot_key_count(), 33u);
  r.platform.key(101);
  // A removed key is an ordinary key again and reaches the reader.
  EXPECT_EQ(r.keyboard.read(), 101);
}

TEST_F(HotKeys, FunctionKeyTypesItsTextAheadOfWaitingKeys) {
  r.keyboard.set_function(2, "\r");
  r.keyboard.set_function(3, "ab");
  // Text is put in when its function key is read, not when it arrives. 'b' therefore comes before
  // the waiting second function key, whose own text, a carriage return, comes before 'z'.
  r.platform.key(key::function_key(3));
  r.platform.key(key::function_key(2));
  r.platform.key('z');
  EXPECT_EQ(r.keyboard.read(), 'a');
  EXPECT_EQ(r.keyboard.read(), 'b');
  EXPECT_EQ(r.keyboard.read(), 13);
  EXPECT_EQ(r.keyboard.read(), 'z');
  // A number outside the range of function keys is refused.
  EXPECT_FALSE(r.keyboard.set_function(41, "x"));
  r.platform.key(key::function_key(2));
  EXPECT_EQ(r.keyboard.inkey(0.0), key::function_key(2));  // INKEY: no texts
}

TEST(SingleKeyInput, EchoesPrintableKeysAtTheCursor) {
  HeadlessRig r;
  r.display.move_cursor(4, 10);
  r.platform.type("Y");
  EXPECT_EQ(r.keyboard.input_char(), "Y");
  EXPECT_EQ(r.text(4, 10, 1), "Y");
  r.platform.key(key::kEnter);
  EXPECT_EQ(r.keyboard.input_char(), "\r");
  // Enter is returned but not echoed. Column 11, where the cursor stood after "Y", is still blank.
  EXPECT_EQ(r.text(4, 11, 1), " ");
}

// --- Idle timer ---

class Idle : public ::testing::Test {
 protected:
  // The procedure returns the member result, read at the time it fires, so a test can change the
  // answer after this setup. False adds the timer's key to the type-ahead and true adds none. The
  // ticks of all firings are collected in fired.
  void SetUp() override {
    r.keyboard.set_typeahead(100);
    r.registry.define("INACTIVITY", [this](Args) {
      fired.push_back(r.platform.now());
      return result;
    });
  }
  HeadlessRig r;
  std::vector<uint64_t> fired;
  Value result = Value(false);
};

TEST_F(Idle, FiresAfterTheIdleTimeAndAddsItsKey) {
  // The arguments are the idle time in ticks, the expression to run and the key to add if it
  // yields false.
  r.keyboard.set_timeout(5 * 1080, "inactivity()", 26);
  EXPECT_EQ(r.keyboard.read(), 26);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0], 5u * 1080 + 1);  // fires when the elapsed time exceeds it
}

TEST_F(Idle, EachKeyStartsTheIdlePeriodAgain) {
  r.keyboard.set_timeout(100, "inactivity()", 26);
  // The period starts again at 90 and at 180. It must be exceeded, not just reached, so the timer
  // fires at 180 + 101 = 281.
  r.platform.key_at(90, 'a');
  r.platform.key_at(180, 'b');
  EXPECT_EQ(r.keyboard.read(), 'a');
  EXPECT_EQ(r.keyboard.read(), 'b');
  EXPECT_EQ(r.keyboard.read(), 26);
  EXPECT_EQ(fired, (std::vector<uint64_t>{281}));
}

TEST_F(Idle, ShortExpressionSwitchesTheTimerOff) {
  r.keyboard.set_timeout(10, "inactivity()", 26);
  // An expression as short as "f()" disarms the timer set just before. The key passed along is
  // ignored and goes back to 27.
  r.keyboard.set_timeout(5400, "f()", 26);
  EXPECT_FALSE(r.keyboard.idle_timer().armed);
  EXPECT_EQ(r.keyboard.idle_timer().key, 27);
  // No key is scripted and no timer is running, so the wait would have no end. The limit makes the
  // platform give up, and the exception shows that nothing else ended the read.
  r.platform.set_idle_limit(100);
  EXPECT_THROW(r.keyboard.read(), ScriptExhausted);
  EXPECT_TRUE(fired.empty());
}

TEST_F(Idle, ZeroTicksFiresAtEveryPollThatFindsNoKey) {
  // With no key given, 27 is used.
  r.keyboard.set_timeout(0, "inactivity()", std::nullopt);
  EXPECT_EQ(r.keyboard.inkey(), 0);  // the poll fires it; the key waits for the next read
  // This poll finds the key added by the first one, so the timer does not fire. The third poll
  // finds nothing and fires again, which makes two firings in three calls.
  EXPECT_EQ(r.keyboard.inkey(), 27);
  EXPECT_EQ(r.keyboard.inkey(), 0);
  EXPECT_EQ(fired.size(), 2u);
}

TEST_F(Idle, TrueResultAddsNoKeyAndTheTimerStaysArmed) {
  result = Value(true);
  r.keyboard.set_timeout(10, "inactivity()", 26);
  r.platform.key_at(100, 'k');
  EXPECT_EQ(r.keyboard.read(), 'k');
  // Each firing begins a new period: 11, 22, ... 99.
  std::vector<uint64_t> expected;
  // With a time of 10 the elapsed ticks must reach 11. Each period counts from the last firing, so
  // the firings lie 11 apart up to 99, and the key at 100 ends the read.
  for (uint64_t t = 11; t < 100; t += 11) expected.push_back(t);
  EXPECT_EQ(fired, expected);
}

TEST_F(Idle, DisarmedWhileItsExpressionRuns) {
  r.registry.define("INACTIVITY", [this](Args) {
    fired.push_back(r.platform.now());
    EXPECT_FALSE(r.keyboard.idle_timer().armed);
    // This inner read waits from tick 11 to tick 200, many times the idle period. An armed timer
    // would call the expression again from inside itself.
    EXPECT_EQ(r.keyboard.read(), 'x');  // a wait inside does not fire it again
    return Value(false);
  });
  r.keyboard.set_timeout(10, "inactivity()", 26);
  r.platform.key_at(200, 'x');
  EXPECT_EQ(r.keyboard.read(), 26);
  EXPECT_EQ(fired, (std::vector<uint64_t>{11}));
  // The timer is armed again once the expression has returned.
  EXPECT_TRUE(r.keyboard.idle_timer().armed);
}

TEST_F(Idle, ExpressionThatSwitchesTheTimerOffLeavesItWithoutEffect) {
  r.registry.define("INACTIVITY", [this](Args) {
    fired.push_back(r.platform.now());
    // The expression resets the timer that is just running it. Its false result still adds a key,
    // but the key is taken after the call, so it is the default 27 and not 26. The timer must not
    // be armed again afterwards, and so 'k' arrives with no second firing.
    r.keyboard.set_timeout(0, "", std::nullopt);
    return Value(false);
  });
  r.keyboard.set_timeout(10, "inactivity()", 26);
  r.platform.key_at(100, 'k');
  EXPECT_EQ(r.keyboard.read(), 27);  // key 27 after the TIMEOUT reset
  EXPECT_EQ(r.keyboard.read(), 'k');
  EXPECT_EQ(fired.size(), 1u);
}

TEST_F(Idle, IdlePeriodSpanningMidnightEndsAtMidnight) {
  // The period has 100 ticks to go until midnight and 5000 to run. Unlike a timed wait, it is cut
  // short when the day's tick count starts again, and the timer fires at tick 100.
  r.platform.set_start_ticks(ticks::kPerDay - 100);
  r.keyboard.set_timeout(5000, "inactivity()", 26);
  EXPECT_EQ(r.keyboard.read(), 26);
  EXPECT_EQ(fired, (std::vector<uint64_t>{100}));
}

TEST_F(Idle, UnknownProcedureRunsNothingAndAddsNoKey) {
  // A procedure that cannot be found is not treated as a false result, which would have added key
  // 26 ahead of 'k'.
  r.keyboard.set_timeout(5, "nosuchproc()", 26);
  r.platform.key_at(50, 'k');
  EXPECT_EQ(r.keyboard.read(), 'k');
}

TEST_F(Idle, NoIdleCheckWithoutATypeAhead) {
  // The timer's key has to go through the type-ahead, and with size 0 the timer is not checked at
  // all.
  r.keyboard.set_typeahead(0);
  r.keyboard.set_timeout(5, "inactivity()", 26);
  r.platform.key_at(50, 'k');
  EXPECT_EQ(r.keyboard.read(), 'k');
  EXPECT_TRUE(fired.empty());
}

// --- Hooks ---

TEST(Hooks, TickHandlerIsCalledWithTheCountAndTheTicksElapsed) {
  HeadlessRig r;
  std::vector<std::pair<uint32_t, uint32_t>> calls;
  r.platform.set_start_ticks(1000);
  // The handler gets the current tick count and the ticks since its last call, and returns how
  // many ticks later it wants to be called again. Until it has been called once, it is due at the
  // next tick.
  r.keyboard.add_tick_handler([&](uint32_t now, uint32_t elapsed) -> std::optional<uint32_t> {
    calls.emplace_back(now, elapsed);
    return 18;
  });
  r.keyboard.poll();  // no tick has passed yet
  EXPECT_TRUE(calls.empty());
  // The calls fall on ticks 1, 19 and 37. The key at 40 wakes the wait before the next due point
  // at 55, and the handler is called then as well, with 3 ticks elapsed.
  r.platform.key_at(40, 'a');
  EXPECT_EQ(r.keyboard.read(), 'a');
  // The wait slept until the handler's first tick, then 18 ticks, then to the key.
  EXPECT_EQ(calls, (std::vector<std::pair<uint32_t, uint32_t>>{
                       {1001, 1}, {1019, 18}, {1037, 18}, {1040, 3}}));
}

TEST(Hooks, WaitSleepsUntilTheEarliestDuePoint) {
  HeadlessRig r;
  r.keyboard.set_timeout(500, "inactivity()", 26);
  r.keyboard.add_tick_handler([](uint32_t, uint32_t) -> std::optional<uint32_t> { return 200; });
  r.platform.key_at(1000, 'a');
  // Three things could end the sleep: the timer after 500 ticks, the handler after 200 and the
  // limit of 50. The handler's first call wakes the wait at tick 1, so the last sleep is for the
  // remaining 49.
  EXPECT_EQ(r.keyboard.read(KeyWait{}, 50), 0);  // the wait's own limit comes first
  EXPECT_EQ(r.platform.last_wait_limit(), 49u);
  EXPECT_EQ(r.platform.now(), 50u);
}

TEST(Hooks, RemovedHandlerIsNotCalledAgainAndNoneMeansNoLimit) {
  HeadlessRig r;
  int calls = 0;
  const int id = r.keyboard.add_tick_handler([&](uint32_t, uint32_t) -> std::optional<uint32_t> {
    ++calls;
    // Returning nothing asks for no wake-up of its own. The handler is still called when something
    // else wakes the wait.
    return std::nullopt;
  });
  r.platform.key_at(10, 'a');
  r.platform.key_at(20, 'b');
  EXPECT_EQ(r.keyboard.read(), 'a');
  EXPECT_EQ(calls, 2);  // at its first tick, and at the poll that found the key
  r.keyboard.remove_tick_handler(id);
  EXPECT_EQ(r.keyboard.read(), 'b');
  EXPECT_EQ(calls, 2);
  // With the handler removed and no timer set, the wait has nothing to wake up for except input.
  EXPECT_EQ(r.platform.last_wait_limit(), std::nullopt);
}

TEST(Hooks, MouseHandlerSeesEventsBeforeTheTypeAheadIsRead) {
  HeadlessRig r;
  r.platform.enable_mouse_events(true);
  // The handler turns the click into a key. It has to run before the type-ahead is looked at, so
  // that the read which the click woke returns that key at once, at tick 5.
  r.keyboard.set_mouse_handler([&](const MouseEvent& e) {
    if (e.left) r.keyboard.stuff(13);
  });
  MouseEvent left;
  left.left = true;
  r.platform.mouse_at(5, left);
  EXPECT_EQ(r.keyboard.read(), 13);
  EXPECT_EQ(r.platform.now(), 5u);
}

// The moves a callback makes for the key just read come before everything
// still waiting, and a full type-ahead drops none of them.
TEST(TypeAhead, KeysStuffedAheadComeFirstAndAreNeverDropped) {
  HeadlessRig r;
  // The size is 4, and all of "wxyz" fits although the 'k' is waiting too: text from keyboard()
  // does not count towards the limit.
  r.keyboard.set_typeahead(4);
  r.keyboard.keyboard("k");
  r.keyboard.stuff_text("wxyz");  // full
  // Six keys are put in front of everything else, more than the whole type-ahead could hold.
  r.keyboard.stuff_ahead(std::string(6, static_cast<char>(key::kDown)));
  std::vector<int> want(6, key::kDown);
  for (int k : {'k', 'w', 'x', 'y', 'z'}) want.push_back(k);
  EXPECT_EQ(drain(r.keyboard), want);
  r.keyboard.stuff_ahead("a");
  // Keys stuffed ahead are kept past the size limit, but clear() must still drop them.
  r.keyboard.clear();
  EXPECT_EQ(r.keyboard.inkey(), 0);
}

// Typed keys and mouse events reach the type-ahead in the order they came.
TEST(Hooks, MouseEventsAndTypedKeysKeepTheirOrder) {
  HeadlessRig r;
  r.platform.enable_mouse_events(true);
  r.keyboard.set_mouse_handler([&](const MouseEvent& e) {
    if (e.left) r.keyboard.stuff('L');
  });
  MouseEvent left;
  left.left = true;
  // All of it happens at tick 5, so only the order of arrival separates keys from clicks. Fetching
  // all the keys first and the clicks after them would give "bcLL" below.
  r.platform.type_at(5, "ab");
  r.platform.mouse_at(5, left);
  r.platform.type_at(5, "c");
  r.platform.mouse_at(5, left);
  EXPECT_EQ(r.keyboard.read(), 'a');
  EXPECT_EQ(drain(r.keyboard), (std::vector<int>{'b', 'L', 'c', 'L'}));
}

TEST(Hooks, WaitPresentsTheScreenBeforeSleeping) {
  HeadlessRig r;
  r.display.say(1, 1, "shown");
  // The later key forces a sleep. With a key already waiting there would be no need to present the
  // screen.
  r.platform.key_at(3, 'a');
  r.keyboard.read();
  EXPECT_EQ(r.platform.shown_text(1, 1, 5), "shown");
}

TEST(Hooks, TerminationSignalEndsTheWait) {
  HeadlessRig r;
  r.platform.signal_at(40, 15);
  try {
    // The signal leaves read() as an exception carrying its number, so a wait without any limit
    // can still be ended. FAIL() is reached only if read() returns normally.
    r.keyboard.read();
    FAIL() << "no Terminated";
  } catch (const Terminated& t) {
    EXPECT_EQ(t.signal, 15);
  }
}

}  // namespace
}  // namespace qv
