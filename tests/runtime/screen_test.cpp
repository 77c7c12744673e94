// Screen services: colour slots, boxes and frames, clearing, images, output.
#include "runtime/screen.h"

#include <gtest/gtest.h>

#include "runtime/failure.h"
#include "support/headless_rig.h"

namespace qv {
namespace {

using test::HeadlessRig;

// Drives the screen services on a headless rig and reads the characters and attributes back from
// its cell buffer. Each test builds its own rig, so colours, cursor and contents never carry over.
// Drawing takes the attribute current at that moment, which is why tests set the standard colour
// before they draw. Tests of clearing first fill the screen with a letter, so that blanked cells
// can be told from untouched ones.
TEST(Screen, SettingAnySlotLeavesTheStandardColourCurrent) {
  HeadlessRig r;
  r.screen.set_standard(0x1E);
  r.screen.select(ColorSlot::kEnhanced);
  r.screen.set_enhanced(0xE0);
  EXPECT_EQ(r.screen.current_attr(), 0x1E);
  r.screen.say(0, 0, "x");
  EXPECT_EQ(r.attr(0, 0), 0x1E);
  EXPECT_EQ(r.screen.enhanced(), 0xE0);
}

TEST(Screen, SayClipsAtTheEdgeAndLeavesTheCursorAfterTheText) {
  HeadlessRig r;
  r.screen.say(2, 77, "abcdef");
  EXPECT_EQ(r.text(2, 77, 3), "abc");
  EXPECT_EQ(r.text(3, 0, 3), "   ");  // nothing wraps
  // Two characters fall off the left edge, so "c" lands in column 0 and "d" in column 1.
  r.screen.say(4, -2, "abcd");
  EXPECT_EQ(r.text(4, 0, 3), "cd ");
  r.screen.say(5, 10, "hi");
  EXPECT_EQ(r.screen.buffer().cursor_col(), 12);
  r.screen.say(99, 2000000000, "far away");  // dropped, no crash
}

TEST(Screen, QoutMovesToTheNextLineAndScrollsAtTheBottom) {
  HeadlessRig r;
  // Row 24 is the last of 25. The new line scrolls the screen, which carries "end" up to row 23 in
  // its old column, while "new" starts in column 0.
  r.screen.move_cursor(24, 5);
  r.screen.qqout("end");
  r.screen.qout("new");
  EXPECT_EQ(r.text(23, 5, 3), "end");
  EXPECT_EQ(r.text(24, 0, 3), "new");
}

TEST(Screen, SingleAndDoubleFramesDrawTheirCorners) {
  HeadlessRig r;
  r.screen.single_frame(1, 1, 3, 4);
  EXPECT_EQ(r.text(1, 1, 4), "┌──┐");
  EXPECT_EQ(r.text(2, 1, 4), "│  │");
  EXPECT_EQ(r.text(3, 1, 4), "└──┘");
  // Rows 5 and 6 are adjacent, so this frame has no side pieces at all.
  r.screen.double_frame(5, 0, 6, 2);
  EXPECT_EQ(r.text(5, 0, 3), "╔═╗");
  EXPECT_EQ(r.text(6, 0, 3), "╚═╝");
}

TEST(Screen, NineBlanksClearTheRegionIncludingItsBorder) {
  HeadlessRig r;
  r.screen.cls(7, 'x');
  r.screen.set_standard(0x30);
  r.screen.box(2, 2, 4, 6, "         ");
  // Seven cells from column 1 take in one neighbour on either side of the box, columns 1 and 7,
  // which must keep their "x".
  for (int row = 2; row <= 4; ++row) EXPECT_EQ(r.text(row, 1, 7), "x     x") << row;
  EXPECT_EQ(r.attr(2, 2), 0x30);
  EXPECT_EQ(r.text(1, 2, 5), "xxxxx");
}

TEST(Screen, NinthCharacterFillsTheInsideOnly) {
  HeadlessRig r;
  // The digits show the order of the border characters: clockwise from the top left corner, with 4
  // as the right side and 8 as the left. The bottom row therefore reads 7665 from left to right.
  r.screen.box(0, 0, 3, 3, "12345678*");
  EXPECT_EQ(r.text(0, 0, 4), "1223");
  EXPECT_EQ(r.text(1, 0, 4), "8**4");
  EXPECT_EQ(r.text(3, 0, 4), "7665");
}

// What a box leaves on the screen for coordinates at and beyond the edges.
struct BoxCase {
  const char* what;
  int top, left, bottom, right;
  int expect_top, expect_left, expect_bottom, expect_right;  // -1: nothing drawn
};

class BoxClamp : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BoxClamp, DrawsOnlyTheClampedRectangle) {
  const BoxCase& c = GetParam();
  HeadlessRig r;
  r.screen.box(c.top, c.left, c.bottom, c.right, "########");
  // The bounds start outside the screen and close in on the "#" cells found. If none is found,
  // bottom stays -1, which is how an undrawn box is recognised.
  int top = 99, left = 99, bottom = -1, right = -1;
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col)
      if (r.screen.buffer().at(row, col).ch == '#') {
        top = std::min(top, row), left = std::min(left, col);
        bottom = std::max(bottom, row), right = std::max(right, col);
      }
  if (c.expect_top < 0) {
    EXPECT_EQ(bottom, -1) << c.what;
    return;
  }
  EXPECT_EQ(top, c.expect_top) << c.what;
  EXPECT_EQ(left, c.expect_left) << c.what;
  EXPECT_EQ(bottom, c.expect_bottom) << c.what;
  EXPECT_EQ(right, c.expect_right) << c.what;
}

// Coordinates off the screen are pulled to the nearest edge: top 40 and bottom 50 both become 24,
// leaving one row. A box whose bottom lies above its top, or wholly above row 0, draws nothing.
INSTANTIATE_TEST_SUITE_P(
    Edges, BoxClamp,
    ::testing::Values(BoxCase{"inside", 2, 3, 5, 9, 2, 3, 5, 9},
                      BoxCase{"larger than the screen", 0, 0, 30, 100, 0, 0, 24, 79},
                      BoxCase{"negative top and left", -4, -9, 3, 3, 0, 0, 3, 3},
                      BoxCase{"top beyond the screen", 40, 3, 50, 5, 24, 3, 24, 5},
                      BoxCase{"bottom above top", 6, 1, 5, 9, -1, 0, 0, 0},
                      BoxCase{"right left of left", 1, 9, 5, 8, -1, 0, 0, 0},
                      BoxCase{"wholly above the screen", -9, 0, -2, 9, -1, 0, 0, 0},
                      BoxCase{"huge numbers", 2000000000, -2000000000, 2100000000, 2100000000, 24,
                              0, 24, 79}));

TEST(Screen, OneRowRectangleShowsOnlyItsTopSide) {
  HeadlessRig r;
  r.screen.box(7, 10, 7, 14, std::string(kSingleFrame));
  EXPECT_EQ(r.text(7, 10, 5), "─────");  // the top side character across, no corners
  EXPECT_EQ(r.text(8, 10, 5), "     ");
}

TEST(Screen, ClearRegionBlanksInTheStandardColour) {
  HeadlessRig r;
  r.screen.cls(0x4F, 'z');
  r.screen.set_standard(0x17);
  // Both corners belong to the region: rows 1 to 2 and columns 1 to 3 are blanked, while row 3
  // keeps 0x4F.
  r.screen.clear_region(1, 1, 2, 3);
  EXPECT_EQ(r.text(1, 0, 5), "z   z");
  EXPECT_EQ(r.attr(2, 3), 0x17);
  EXPECT_EQ(r.attr(3, 3), 0x4F);
}

TEST(Screen, ImageHoldsTwoBytesPerCellAndRestoresExactly) {
  for (int rows : {25, 43, 50}) {
    HeadlessRig r(rows);
    r.screen.set_standard(0x1F);
    r.screen.say(rows - 1, 79, "Q");
    const std::string image = r.screen.image();
    // Two bytes for each of 80 columns give 4000 bytes at 25 rows, 6880 at 43 and 8000 at 50. The
    // character comes before its attribute.
    ASSERT_EQ(image.size(), static_cast<size_t>(2 * rows * 80));
    EXPECT_EQ(image.substr(image.size() - 2), std::string("Q\x1F"));
    // Wiping the screen first proves that the "Q" and its colour come from the image.
    r.screen.cls(0);
    r.screen.restore(Value(image));
    EXPECT_EQ(r.text(rows - 1, 79, 1), "Q");
    EXPECT_EQ(r.attr(rows - 1, 79), 0x1F);
  }
}

TEST(Screen, RestoringANonCharacterValueIsATypeMismatchWithoutValue) {
  HeadlessRig r;
  try {
    r.screen.restore(Value::number(4000));
    // Reached only when restore did not throw.
    FAIL() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.kind(), FailureKind::kTypeMismatch);
    EXPECT_FALSE(f.yields_value());
  }
  r.screen.restore(Value(std::string("AB")));  // short: only the first cell
  EXPECT_EQ(r.text(0, 0, 2), "A ");
}

TEST(Screen, BlinkBitChoosesWhatBitSevenMeans) {
  HeadlessRig r;
  EXPECT_TRUE(r.screen.blink());
  r.screen.set_blink(false);
  EXPECT_TRUE(r.screen.buffer().bright_background());
}

TEST(Screen, ColourFlagComesFromThePlatform) {
  HeadlessRig r;
  EXPECT_TRUE(r.screen.is_color());
  // The same screen object answers differently after the change, so the flag must not be
  // remembered from an earlier call.
  r.platform.set_color(false);
  EXPECT_FALSE(r.screen.is_color());
}

}  // namespace
}  // namespace qv
