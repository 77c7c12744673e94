// Screen services: colour slots, boxes and frames, clearing, images, output.
#include "ui/display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "runtime/failure.h"
#include "support/headless_rig.h"

namespace qv {
namespace {

using test::HeadlessRig;

// The enhanced slot is selected before set_enhanced() on purpose. A setter that left the selection
// alone would keep the enhanced slot current, and both checks below would then see 0xE0 instead of
// 0x1E.
TEST(Display, SettingAnySlotLeavesTheStandardColourCurrent) {
  HeadlessRig r;
  r.display.set_standard(0x1E);
  r.display.select(ColorSlot::kEnhanced);
  r.display.set_enhanced(0xE0);
  EXPECT_EQ(r.display.current_attr(), 0x1E);
  // say() writes in whichever colour is current, so the cell's attribute confirms the slot that
  // was really in use.
  r.display.say(0, 0, "x");
  EXPECT_EQ(r.attr(0, 0), 0x1E);
  EXPECT_EQ(r.display.enhanced(), 0xE0);
}

TEST(Display, SayClipsAtTheEdgeAndLeavesTheCursorAfterTheText) {
  HeadlessRig r;
  // Columns run to 79, so a text starting at 77 has room for three characters and the other three
  // are lost.
  r.display.say(2, 77, "abcdef");
  EXPECT_EQ(r.text(2, 77, 3), "abc");
  EXPECT_EQ(r.text(3, 0, 3), "   ");  // nothing wraps
  // A negative column cuts from the front: with -2, 'a' and 'b' fall off and 'c' lands in column
  // 0.
  r.display.say(4, -2, "abcd");
  EXPECT_EQ(r.text(4, 0, 3), "cd ");
  r.display.say(5, 10, "hi");
  EXPECT_EQ(r.display.buffer().cursor_col(), 12);
  // Both coordinates are out of range here. The row is past the last one and the column is close
  // to the largest int, so clipping has to cope with large values as well as near misses.
  r.display.say(99, 2000000000, "far away");  // dropped, no crash
}

// put_cells is the way cells change: the run is cut at both edges, never
// spills into the next row, and leaves the cursor where it was.
TEST(Display, PutCellsClipsTheRunAndLeavesTheCursor) {
  struct Case {
    const char* what;
    int row, col;
    int check_col;      // where on the row the expected text begins
    const char* shown;  // the row from check_col after the put
    int changed;        // cells changed anywhere on the screen
  };
  const Case cases[] = {
      {"inside", 3, 10, 9, ".abcd.", 4},
      {"past the right edge", 3, 78, 76, "..ab", 2},
      {"left of column 0", 3, -2, 0, "cd..", 2},
      {"wholly left", 3, -4, 0, "....", 0},
      {"wholly right", 3, 80, 76, "....", 0},
      {"row above the screen", -1, 0, 0, "....", 0},
      {"row below the screen", 25, 0, 0, "....", 0},
      {"far left", 3, INT32_MIN, 0, "....", 0},
      {"far right", 3, INT32_MAX, 76, "....", 0},
  };
  for (const Case& c : cases) {
    // A new rig for each case gives the count below a screen on which nothing but this one put has
    // happened.
    HeadlessRig r;
    // Dots are used as background so that a written cell can be told from an untouched one. None
    // of the letters put is a dot.
    r.display.cls(7, '.');
    r.display.move_cursor(12, 40);
    r.display.put_cells(c.row, c.col, "abcd", 0x1E);
    // For the rows above and below the screen, look at the nearest real row, since that is where a
    // run with a badly clamped row would turn up: -1 becomes 0 and 25 becomes 24.
    const int row = std::clamp(c.row, 0, 24);
    EXPECT_EQ(r.text(row, c.check_col, static_cast<int>(std::strlen(c.shown))), c.shown) << c.what;
    int changed = 0;
    // Counting over the whole screen catches stray writes that the check of a single row would
    // miss. For column -2 the count is 2, because only "cd" is visible.
    for (int y = 0; y < 25; ++y)
      for (int x = 0; x < 80; ++x) changed += r.display.buffer().at(y, x).ch != '.';
    EXPECT_EQ(changed, c.changed) << c.what;
    EXPECT_EQ(r.text(4, 0, 2), "..") << c.what;  // nothing wrapped
    EXPECT_EQ(r.display.buffer().cursor_row(), 12) << c.what;
    EXPECT_EQ(r.display.buffer().cursor_col(), 40) << c.what;
  }
  // Cells keep their own attributes, cut the same way.
  HeadlessRig r;
  // This overload takes whole cells. From column 78, 'x' and 'y' fill the last two columns with
  // their own attributes and 'z' is cut, so the next row stays blank.
  const Cell cells[] = {{'x', 0x11}, {'y', 0x22}, {'z', 0x33}};
  r.display.put_cells(0, 78, cells);
  EXPECT_EQ(r.text(0, 78, 2), "xy");
  EXPECT_EQ(r.attr(0, 79), 0x22);
  EXPECT_EQ(r.text(1, 0, 1), " ");
}

TEST(Display, QoutMovesToTheNextLineAndScrollsAtTheBottom) {
  HeadlessRig r;
  // Starting on the bottom row forces the scroll. qqout() writes where the cursor is, while qout()
  // first goes to column 0 of the next line, which pushes "end" up from row 24 to row 23.
  r.display.move_cursor(24, 5);
  r.display.qqout("end");
  r.display.qout("new");
  EXPECT_EQ(r.text(23, 5, 3), "end");
  EXPECT_EQ(r.text(24, 0, 3), "new");
}

TEST(Display, SingleAndDoubleBordersDrawTheirCorners) {
  HeadlessRig r;
  // Arguments are top, left, bottom, right, and both ends are included: columns 1 to 4 give two
  // corners with two side characters between them.
  r.display.single_border(1, 1, 3, 4);
  EXPECT_EQ(r.text(1, 1, 4), "┌──┐");
  EXPECT_EQ(r.text(2, 1, 4), "│  │");
  EXPECT_EQ(r.text(3, 1, 4), "└──┘");
  // With two rows there is no inside at all, and the bottom side follows directly under the top.
  r.display.double_border(5, 0, 6, 2);
  EXPECT_EQ(r.text(5, 0, 3), "╔═╗");
  EXPECT_EQ(r.text(6, 0, 3), "╚═╝");
}

TEST(Display, NineBlanksClearTheRegionIncludingItsBorder) {
  HeadlessRig r;
  r.display.cls(7, 'x');
  r.display.set_standard(0x30);
  // Eight blanks form the border and the ninth fills the inside, so the whole rectangle is wiped
  // in the standard colour.
  r.display.box(2, 2, 4, 6, "         ");
  // The seven columns read are 1 to 7, one more on each side than the box covers. The 'x' at both
  // ends shows that the neighbours were left alone.
  for (int row = 2; row <= 4; ++row) EXPECT_EQ(r.text(row, 1, 7), "x     x") << row;
  EXPECT_EQ(r.attr(2, 2), 0x30);
  EXPECT_EQ(r.text(1, 2, 5), "xxxxx");
}

TEST(Display, NinthCharacterFillsTheInsideOnly) {
  HeadlessRig r;
  // Digits make the order of the border string visible. It runs clockwise from the top left
  // corner: 1 corner, 2 top, 3 corner, 4 right, 5 corner, 6 bottom, 7 corner, 8 left. The ninth
  // character goes inside.
  r.display.box(0, 0, 3, 3, "12345678*");
  EXPECT_EQ(r.text(0, 0, 4), "1223");
  EXPECT_EQ(r.text(1, 0, 4), "8**4");
  EXPECT_EQ(r.text(3, 0, 4), "7665");
}

// What a box leaves on the screen for coordinates at and beyond the edges.
struct BoxCase {
  const char* what;
  int top, left, bottom, right;
  // When expect_top is -1 the test stops after checking that no cell was drawn, so the other three
  // values are then ignored.
  int expect_top, expect_left, expect_bottom, expect_right;  // -1: nothing drawn
};

class BoxClamp : public ::testing::TestWithParam<BoxCase> {};

// The drawn rectangle is recovered by scanning the screen for '#' and taking the smallest and
// largest row and column found.
TEST_P(BoxClamp, DrawsOnlyTheClampedRectangle) {
  const BoxCase& c = GetParam();
  HeadlessRig r;
  r.display.box(c.top, c.left, c.bottom, c.right, "########");
  // The start values lie outside the screen on the far side, so the first '#' found replaces all
  // four. If none is found, bottom is still -1, which is the test for "nothing drawn".
  int top = 99, left = 99, bottom = -1, right = -1;
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col)
      if (r.display.buffer().at(row, col).ch == '#') {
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

// The two directions differ. A top past the last row is pulled back to row 24 and still draws one
// row, but a bottom above row 0 draws nothing. In the last case right minus left is 4100000000,
// more than a 32-bit int holds, so the edges must be clamped before a width is computed.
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

TEST(Display, OneRowRectangleShowsOnlyItsTopSide) {
  HeadlessRig r;
  // Top and bottom are both 7, so there is no second row for a bottom side.
  r.display.box(7, 10, 7, 14, std::string(kSingleBorder));
  EXPECT_EQ(r.text(7, 10, 5), "─────");  // the top side character across, no corners
  EXPECT_EQ(r.text(8, 10, 5), "     ");
}

TEST(Display, ClearRegionBlanksInTheStandardColour) {
  HeadlessRig r;
  // The background gets a colour unlike the standard one, so the attributes show which cells were
  // cleared: (2, 3) is the region's last corner and (3, 3) lies just below it.
  r.display.cls(0x4F, 'z');
  r.display.set_standard(0x17);
  r.display.clear_region(1, 1, 2, 3);
  EXPECT_EQ(r.text(1, 0, 5), "z   z");
  EXPECT_EQ(r.attr(2, 3), 0x17);
  EXPECT_EQ(r.attr(3, 3), 0x4F);
}

TEST(Display, ImageHoldsTwoBytesPerCellAndRestoresExactly) {
  for (int rows : {25, 43, 50}) {
    HeadlessRig r(rows);
    r.display.set_standard(0x1F);
    // The last cell is marked because an image that was cut short, or sized for 25 rows on a
    // taller screen, would lose it first. At 50 rows the image is 2 * 50 * 80 = 8000 bytes.
    r.display.say(rows - 1, 79, "Q");
    const std::string image = r.display.image();
    ASSERT_EQ(image.size(), static_cast<size_t>(2 * rows * 80));
    // In each pair the character byte comes first and the attribute second.
    EXPECT_EQ(image.substr(image.size() - 2), std::string("Q\x1F"));
    // Wipe the screen first, otherwise the checks would pass even if restore() did nothing.
    r.display.cls(0);
    r.display.restore(Value(image));
    EXPECT_EQ(r.text(rows - 1, 79, 1), "Q");
    EXPECT_EQ(r.attr(rows - 1, 79), 0x1F);
  }
}

TEST(Display, RestoringANonCharacterValueIsATypeMismatchWithoutValue) {
  HeadlessRig r;
  try {
    r.display.restore(Value::number(4000));
    FAIL() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.kind(), FailureKind::kTypeMismatch);
    EXPECT_FALSE(f.yields_value());
  }
  // Two bytes make one cell: 'A' is the character and 'B' its attribute. The cells after it keep
  // what they had.
  r.display.restore(Value(std::string("AB")));  // short: only the first cell
  EXPECT_EQ(r.text(0, 0, 2), "A ");
}

TEST(Display, BlinkBitChoosesWhatBitSevenMeans) {
  HeadlessRig r;
  EXPECT_TRUE(r.display.blink());
  // With blinking off, bit seven of an attribute selects a bright background instead.
  r.display.set_blink(false);
  EXPECT_TRUE(r.display.buffer().bright_background());
}

TEST(Display, ColourFlagComesFromThePlatform) {
  HeadlessRig r;
  EXPECT_TRUE(r.display.is_color());
  // The change is made after the display exists, so is_color() has to ask the platform again and
  // not keep an earlier answer.
  r.platform.set_color(false);
  EXPECT_FALSE(r.display.is_color());
}

}  // namespace
}  // namespace qv
