// Screen buffers laid out as console frames: glyphs and attributes, the
// screen centred on a larger window, the notice on a smaller one, and the
// rows that a frame must write.
#include "platform/console/console_frame.h"

#include <gtest/gtest.h>

#include <string>

namespace qv::console {
namespace {

constexpr uint16_t kMargin = 0x07;

// Row `row` of `f` from `col`, `len` cells, as UTF-16.
std::u16string text(const Frame& f, int row, int col, int len) {
  std::u16string s;
  for (int c = col; c < col + len; ++c) s.push_back(f.at(row, c).ch);
  return s;
}

TEST(ConsoleFrame, CellsBecomeTheirGlyphsInTheSameColours) {
  struct Case {
    const char* name;
    Cell cell;
    bool color;
    ConsoleCell want;
  };
  const Case cases[] = {
      {"letter", {'A', 0x1E}, true, {u'A', 0x1E}},
      {"double line corner", {0xC9, 0x1F}, true, {u'\u2554', 0x1F}},
      {"smiling face", {0x01, 0x07}, true, {u'\u263A', 0x07}},
      {"byte 0 is a blank", {0x00, 0x07}, true, {u' ', 0x07}},
      {"bit 7 is a bright background", {'x', 0xCE}, true, {u'x', 0xCE}},
      {"mono plain", {'a', 0x17}, false, {u'a', 0x07}},
      {"mono bright", {'a', 0x1E}, false, {u'a', 0x0F}},
      {"mono light background", {'a', 0x70}, false, {u'a', 0x70}},
      {"mono bright background", {'a', 0x9F}, false, {u'a', 0x70}},
      {"mono hidden text", {'a', 0x11}, false, {u' ', 0x07}},
  };
  for (const Case& c : cases) EXPECT_EQ(console_cell(c.cell, c.color), c.want) << c.name;
}

TEST(ConsoleFrame, TheScreenStandsInTheMiddleOfALargerWindow) {
  ScreenBuffer screen(25, 80);
  screen.put_cells(0, 0, "Top left", 0x1F);
  screen.put(24, 79, 'Z', 0x4E);
  screen.set_cursor(3, 7);
  FrameWriter writer(true, kMargin);
  ASSERT_TRUE(writer.render(screen, 30, 101));
  const Frame& f = writer.frame();
  EXPECT_EQ(writer.row_offset(), 2);
  EXPECT_EQ(writer.col_offset(), 10);
  EXPECT_EQ(text(f, 2, 10, 8), u"Top left");
  EXPECT_EQ(f.at(2, 10).attr, 0x1F);
  EXPECT_EQ(f.at(26, 89), (ConsoleCell{u'Z', 0x4E}));
  // The margin is blank in the console's colours.
  for (const auto& [r, c] : {std::pair{0, 0}, {2, 9}, {2, 90}, {27, 50}, {29, 100}})
    EXPECT_EQ(f.at(r, c), (ConsoleCell{u' ', kMargin})) << r << "," << c;
  EXPECT_TRUE(f.cursor_visible);
  EXPECT_EQ(f.cursor_row, 5);
  EXPECT_EQ(f.cursor_col, 17);
}

TEST(ConsoleFrame, ASmallWindowShowsTheNoticeAndNoCursor) {
  ScreenBuffer screen(25, 80);
  screen.put_cells(0, 0, "menu", 0x1F);
  FrameWriter writer(true, kMargin);
  for (const auto& [rows, cols] : {std::pair{24, 80}, {25, 79}, {10, 40}}) {
    ASSERT_TRUE(writer.render(screen, rows, cols));
    const Frame& f = writer.frame();
    EXPECT_FALSE(writer.fits(25, 80));
    EXPECT_FALSE(f.cursor_visible);
    const std::u16string notice = u"Please enlarge the terminal to 80 x 25";
    std::u16string shown;
    for (size_t i = 0; i < notice.size(); ++i) shown.push_back(f.cells[i].ch);
    EXPECT_EQ(shown, notice) << rows << " x " << cols;
    EXPECT_EQ(f.cells[notice.size()].ch, u' ');
  }
  // Large enough again: the whole screen is written.
  EXPECT_EQ(writer.render(screen, 25, 80), (RowSpan{0, 24}));
  EXPECT_TRUE(writer.fits(25, 80));
  EXPECT_EQ(text(writer.frame(), 0, 0, 4), u"menu");
}

TEST(ConsoleFrame, OnlyTheRowsThatChangedAreWritten) {
  ScreenBuffer screen(25, 80);
  FrameWriter writer(true, kMargin);
  EXPECT_EQ(writer.render(screen, 25, 80), (RowSpan{0, 24}));
  EXPECT_EQ(writer.render(screen, 25, 80), std::nullopt);
  screen.put(4, 10, '*', 0x0E);
  screen.put(9, 0, '*', 0x0E);
  EXPECT_EQ(writer.render(screen, 25, 80), (RowSpan{4, 9}));
  // The cursor is no cell: moving it writes nothing.
  screen.set_cursor(12, 12);
  EXPECT_EQ(writer.render(screen, 25, 80), std::nullopt);
  EXPECT_EQ(writer.frame().cursor_row, 12);
  // A resized window, or one whose content is unknown, is written whole.
  EXPECT_EQ(writer.render(screen, 27, 80), (RowSpan{0, 26}));
  writer.forget();
  EXPECT_EQ(writer.render(screen, 27, 80), (RowSpan{0, 26}));
}

}  // namespace
}  // namespace qv::console
