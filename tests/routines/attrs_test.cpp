// Screen attribute routines in their frame forms, as the menu logic calls them.
#include "routines/attrs.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/failure.h"
#include "support/headless_rig.h"

namespace qv {
namespace {

using test::HeadlessRig;

// Fits the routines that need only the display and their arguments; PRTSCR takes more and goes
// through the Printing fixture.
Value call(Value (*fn)(Display&, Args), Display& s, std::vector<Value> args) {
  return fn(s, Args(args));
}
Value n(double v) { return Value::number(v); }

TEST(Attrs, SlotRoutinesSetOnlyWithExactlyOneArgument) {
  HeadlessRig r;
  EXPECT_EQ(call(STANDARD, r.display, {n(27)}).num().value, 27);
  EXPECT_EQ(call(STANDARD, r.display, {}).num().value, 27);
  EXPECT_EQ(call(STANDARD, r.display, {n(99), n(1)}).num().value, 27);  // two: report only
  // Attributes wrap to one byte: 300 - 256 = 44, and -1 becomes 255. The call returns the value
  // just stored.
  EXPECT_EQ(call(STANDARD, r.display, {n(300)}).num().value, 44);
  EXPECT_EQ(call(STANDARD, r.display, {n(-1)}).num().value, 255);
  EXPECT_EQ(call(STANDARD, r.display, {Value("x")}).num().value, 0);  // a non-number reads 0
}

TEST(Attrs, EnhancedAndUnselectedLeaveOutputInTheStandardColour) {
  HeadlessRig r;
  call(STANDARD, r.display, {n(0x1B)});
  EXPECT_EQ(call(ENHANCED, r.display, {n(224)}).num().value, 224);
  EXPECT_EQ(call(UNSELECTED, r.display, {n(63)}).num().value, 63);
  // say() must still draw in the STANDARD colour, though two other slots were set after it.
  r.display.say(0, 0, "a");
  EXPECT_EQ(r.attr(0, 0), 0x1B);
  EXPECT_EQ(call(ENHANCED, r.display, {}).num().value, 224);
  EXPECT_EQ(r.display.current_attr(), 0x1B);
}

TEST(Attrs, SetattrClampsUnsignedAndKeepsCharacters) {
  HeadlessRig r;
  r.display.cls(7, 'k');
  // The arguments are top, left, bottom, right and attribute. Row 25 and column 90 are cut to 24
  // and 79; without a fill argument the characters stay.
  call(SETATTR, r.display, {n(24), n(2), n(25), n(90), n(8)});
  EXPECT_EQ(r.attr(24, 1), 7);
  EXPECT_EQ(r.attr(24, 2), 8);
  EXPECT_EQ(r.attr(24, 79), 8);
  EXPECT_EQ(r.text(24, 2, 3), "kkk");
  EXPECT_EQ(r.attr(23, 50), 7);
}

TEST(Attrs, SetattrEmptyRectangleChangesNothing) {
  HeadlessRig r;
  const std::string before = r.display.image();
  // The bottom row, 4, lies above the top row, 5, so the rectangle holds no cells.
  call(SETATTR, r.display, {n(5), n(5), n(4), n(10), n(8)});
  EXPECT_EQ(r.display.image(), before);
}

TEST(Attrs, SetattrNegativeCoordinateBecomesTheLastRowOrColumn) {
  HeadlessRig r;
  // Read as unsigned, -1 is huge and is cut to the last row or column, so all four corners meet at
  // cell (24, 79).
  call(SETATTR, r.display, {n(-1), n(-1), n(-1), n(-1), n(0x4E), Value("#")});
  EXPECT_EQ(r.attr(24, 79), 0x4E);
  EXPECT_EQ(r.text(24, 79, 1), "#");
  EXPECT_EQ(r.attr(0, 0), 7);
}

TEST(Attrs, SetattrNegativeAttributeUsesTheCurrentOneAndEmptyFillKeepsText) {
  HeadlessRig r;
  r.display.say(1, 0, "abc");
  call(STANDARD, r.display, {n(0x2A)});
  call(SETATTR, r.display, {n(1), n(0), n(1), n(2), n(-5), Value("")});
  EXPECT_EQ(r.text(1, 0, 3), "abc");
  EXPECT_EQ(r.attr(1, 1), 0x2A);
}

TEST(Attrs, ClsCases) {
  HeadlessRig r;
  call(STANDARD, r.display, {n(0x1F)});
  // The cursor is placed before the clears so that the end of the test can show that none of them
  // moved it.
  r.display.move_cursor(5, 6);
  call(CLS, r.display, {n(-1)});
  EXPECT_EQ(r.attr(12, 40), 0x1F);
  // 0 is an attribute of its own, not a request for the current colour as -1 is.
  call(CLS, r.display, {n(0)});
  EXPECT_EQ(r.attr(0, 0), 0);
  EXPECT_EQ(r.text(0, 0, 2), "  ");
  call(CLS, r.display, {n(7), Value("x")});
  EXPECT_EQ(r.row(24), std::string(80, 'x'));
  EXPECT_EQ(r.attr(24, 79), 7);
  call(CLS, r.display, {});
  EXPECT_EQ(r.attr(3, 3), 0x1F);  // the current colour, unchanged by the calls
  EXPECT_EQ(r.display.buffer().cursor_row(), 5);
  EXPECT_EQ(r.display.buffer().cursor_col(), 6);
  EXPECT_EQ(call(CLS, r.display, {}), Value(false));  // no result stands as .F.
}

TEST(Attrs, BlinkbitFalseGivesBrightBackgrounds) {
  HeadlessRig r;
  call(BLINKBIT, r.display, {Value(false)});
  EXPECT_TRUE(r.display.buffer().bright_background());
  call(BLINKBIT, r.display, {Value(true)});
  EXPECT_FALSE(r.display.buffer().bright_background());
}

class Printing : public ::testing::Test {
 protected:
  void prtscr() { PRTSCR(r.platform, r.display, r.registry, r.procs, Args{}); }
  HeadlessRig r;
  std::vector<std::string> handler_calls;
  // Each handler call takes the next result and the last one repeats: with .T. and 1, a third call
  // would get 1 again. The list must not be empty, because the index is bounded by size() - 1.
  void handler_returns(std::vector<Value> results) {
    r.registry.define("print_error", [this, results, i = size_t{0}](Args a) mutable {
      // The handler gets the procedure name and its line, recorded as "FATALSCR:42".
      handler_calls.push_back(std::string(a[0].text_or_empty()) + ":" +
                              std::to_string(static_cast<int>(a[1].number_or_zero())));
      return results[std::min(i++, results.size() - 1)];
    });
  }
};

TEST_F(Printing, PrintsTheScreenAsItStands) {
  r.display.say(0, 0, "Hello");
  prtscr();
  ASSERT_EQ(r.platform.printed().size(), 1u);
  EXPECT_EQ(r.platform.printed()[0].substr(0, 5), "Hello");
}

TEST_F(Printing, FailedPrintRetriesWhileTheHandlerSaysSo) {
  // Both .T. and the number 1 ask for a retry: attempts one and two fail and call the handler, and
  // the third prints.
  handler_returns({Value(true), Value::number(1)});
  r.platform.fail_prints(2);
  // The frame must be open before prtscr(), since the handler's name and line come from it.
  ProcFrame frame(r.procs, "FATALSCR");
  frame.line(42);
  prtscr();
  EXPECT_EQ(handler_calls, (std::vector<std::string>{"FATALSCR:42", "FATALSCR:42"}));
  EXPECT_EQ(r.platform.printed().size(), 1u);
}

TEST_F(Printing, HandlerFalseDiscardsAndNoHandlerDiscards) {
  handler_returns({Value(false)});
  // More failures than attempts: the first print uses one, so the print after the handler is
  // removed fails too and is dropped without a call.
  r.platform.fail_prints(5);
  prtscr();
  EXPECT_EQ(handler_calls.size(), 1u);
  EXPECT_TRUE(r.platform.printed().empty());
  r.registry.remove("print_error");
  prtscr();
  EXPECT_TRUE(r.platform.printed().empty());
}

TEST(Attrs, IscolorFollowsThePlatform) {
  HeadlessRig r;
  EXPECT_EQ(ISCOLOR(r.display, Args{}), Value(true));
  // The same display must report the change, so the answer cannot be fixed at construction.
  r.platform.set_color(false);
  EXPECT_EQ(ISCOLOR(r.display, Args{}), Value(false));
}

}  // namespace
}  // namespace qv
