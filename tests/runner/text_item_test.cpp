// Display-text items: the window sized from the item, the footer on its
// frame, scrolling, and Esc back to the menu as it was.
#include <gtest/gtest.h>

#include "platform/keys.h"
#include "runner/handoff.h"
#include "support/runner_rig.h"

namespace qv {
namespace {

std::string numbered_lines(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) {
    if (i > 1) text += "\r\n";
    text += "Line " + std::string(i < 10 ? "0" : "") + std::to_string(i);
  }
  return text;
}

MenuSetDescription one_text(int lines, double width) {
  MenuSetDescription spec;
  spec.items = {test::text_item(1, 1, "Read me", numbered_lines(lines), width, lines),
                test::command_item(1, 2, "Calendar", "cal")};
  spec.titles = {test::menu_title(1, "Main")};
  return spec;
}

// The screen without the clock, which runs on between two looks.
std::string without_clock(const ScreenBuffer& b) {
  std::string image = b.image();
  for (int col = 67; col <= 76; ++col) image.replace(static_cast<size_t>(2 * (80 + col)), 2, "  ");
  return image;
}

const std::string kLong = "<PgUp/PgDn to scroll, Esc when finished>";
const std::string kShort = "<Press Esc when finished>";

TEST(TextItem, TheWindowFitsTheTextAndItsFooter) {
  struct Case {
    int lines;
    double width;
    int top, left, bottom, right;
    int footer_row, footer_col;
    std::string footer;
  };
  const std::vector<Case> cases = {
      {20, 30, 5, 20, 19, 59, 20, 20, kLong},  // 15 rows, raised to 40 columns
      {16, 10, 5, 20, 19, 59, 20, 20, kLong},
      {15, 30, 5, 25, 19, 54, 20, 27, kShort},  // 15 lines: the short footer
      {5, 10, 10, 28, 14, 52, 15, 27, kShort},  // raised to 25 columns
      {3, 40, 11, 20, 13, 59, 14, 27, kShort},
      {3, 80, 11, 8, 13, 71, 14, 27, kShort},  // at most 64 columns
  };
  for (const Case& c : cases) {
    test::RunnerRig r;
    r.build(one_text(c.lines, c.width));
    r.platform().key_at(5, key::kEnter);
    r.snapshot_at(10);
    r.platform().key_at(10, key::kEsc);
    r.platform().key_at(20, key::kEsc);
    ASSERT_EQ(r.run({"sales"}), 0);
    const ScreenBuffer& b = r.shot(10);
    const std::string what = std::to_string(c.lines) + " lines, width " + std::to_string(c.width);
    EXPECT_EQ(b.text_utf8(c.top, c.left, 8), "Line 01 ") << what;
    EXPECT_EQ(b.attr(c.top, c.left), 78) << what;
    const int shown = std::min(c.lines, 15);
    EXPECT_EQ(b.text_utf8(c.bottom, c.left, 7),
              "Line " + std::string(shown < 10 ? "0" : "") + std::to_string(shown))
        << what;
    EXPECT_FALSE(test::shows(b, "Line 16")) << what;
    // The frame runs one row and two columns outside the text window.
    EXPECT_EQ(b.text_utf8(c.top - 1, c.left - 2, 1), "╔") << what;
    EXPECT_EQ(b.text_utf8(c.bottom + 1, c.right + 2, 1), "╝") << what;
    EXPECT_EQ(b.attr(c.top - 1, c.left - 2), 79) << what;
    // The footer stands on the frame's bottom line, in the frame's colour.
    EXPECT_EQ(c.footer_row, c.bottom + 1);
    EXPECT_EQ(b.text_utf8(c.footer_row, c.footer_col, static_cast<int>(c.footer.size())), c.footer)
        << what;
    EXPECT_EQ(b.attr(c.footer_row, c.footer_col), 79) << what;
    if (c.footer_col - 1 > c.left - 2) {
      EXPECT_EQ(b.text_utf8(c.footer_row, c.footer_col - 1, 1), "═") << what;
    }
    EXPECT_EQ(r.start_file("choice1.bat"), leave_batch("SALES") + "\x1a") << what;
  }
}

// The terminal's Ctrl-C pages down as the PgDn key does.
TEST(TextItem, ScrollingMovesTheTextButNeverTheFooter) {
  for (int page_down : {key::kPgDn, key::kTerminalCtrlC}) {
    SCOPED_TRACE(page_down);
    test::RunnerRig r;
    r.build(one_text(20, 30));
    r.platform().key_at(5, key::kEnter);
    r.platform().key_at(10, page_down);
    r.platform().type_at(15, "xy\r");  // view only: typing changes nothing
    r.snapshot_at(20);
    r.platform().key_at(20, key::kPgUp);
    r.snapshot_at(30);
    r.platform().key_at(30, key::kEsc);
    r.platform().key_at(40, key::kEsc);
    ASSERT_EQ(r.run({"sales"}), 0);
    const ScreenBuffer& down = r.shot(20);
    // A page down shows the end of the text in the full window.
    EXPECT_EQ(down.text_utf8(5, 20, 7), "Line 06");
    EXPECT_EQ(down.text_utf8(19, 20, 7), "Line 20");
    EXPECT_FALSE(test::shows(down, "xy"));
    EXPECT_EQ(down.text_utf8(20, 20, 40), kLong);
    EXPECT_EQ(r.shot(30).text_utf8(5, 20, 7), "Line 01");
    EXPECT_EQ(r.shot(30).text_utf8(20, 20, 40), kLong);
  }
}

TEST(TextItem, EscLeavesTheViewerAndTheMenuIsDrawnAgainAsItWas) {
  test::RunnerRig r;
  r.build(one_text(5, 10));
  r.snapshot_at(5);
  r.platform().key_at(5, key::kEnter);
  r.snapshot_at(10);
  r.platform().key_at(10, key::kEsc);
  r.snapshot_at(20);
  r.platform().key_at(20, key::kDown);
  r.platform().key_at(20, key::kEnter);
  ASSERT_EQ(r.run({"sales"}), 0);
  EXPECT_TRUE(test::shows(r.shot(10), kShort));
  EXPECT_FALSE(test::shows(r.shot(20), kShort));
  EXPECT_EQ(without_clock(r.shot(20)), without_clock(r.shot(5)));
  EXPECT_EQ(test::row_in_attr(r.shot(20), 224), "Read me");
  // The viewer wrote nothing; the next pick is a plain hand-off.
  EXPECT_EQ(r.start_file("choice1.bat"), std::string("cal\x1a"));
}

}  // namespace
}  // namespace qv
