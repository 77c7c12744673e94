// The terminal renderer: exact bytes for the small cases, and a VT emulator
// that checks that any sequence of frames leaves the terminal showing the
// buffer.
#include <gtest/gtest.h>

#include <random>

#include "platform/cp437.h"
#include "platform/terminal/render.h"
#include "vt_screen.h"

namespace qv::term {
namespace {

constexpr std::string_view kFullFrameStart = "\x1b[0m\x1b(B\x1b[?25l\x1b[H\x1b[2J";

// The SGR colour numbers a colour attribute must show as.
int expected_fg(uint8_t attr) {
  static const int kAnsi[] = {0, 4, 2, 6, 1, 5, 3, 7};
  return ((attr & 8) ? 90 : 30) + kAnsi[attr & 7];
}
int expected_bg(uint8_t attr) {
  static const int kAnsi[] = {0, 4, 2, 6, 1, 5, 3, 7};
  return ((attr & 0x80) ? 100 : 40) + kAnsi[(attr >> 4) & 7];
}

// Checks that the emulated terminal shows `screen` in its middle, with the
// margin blank in the default colours, and the cursor as the buffer says.
void expect_shows(const test::VtScreen& vt, const ScreenBuffer& screen, int term_rows,
                  int term_cols) {
  ASSERT_TRUE(vt.errors().empty()) << vt.errors().front();
  EXPECT_EQ(vt.scrolls(), 0);
  const int top = (term_rows - screen.rows()) / 2;
  const int left = (term_cols - screen.cols()) / 2;
  for (int r = 0; r < term_rows; ++r) {
    for (int c = 0; c < term_cols; ++c) {
      const auto& got = vt.at(r, c);
      if (r < top || r >= top + screen.rows() || c < left || c >= left + screen.cols()) {
        ASSERT_EQ(got.ch, U' ') << r << "," << c;
        ASSERT_EQ(got.bg, 49) << r << "," << c;
        ASSERT_FALSE(got.reverse) << r << "," << c;
        continue;
      }
      const Cell& want = screen.at(r - top, c - left);
      ASSERT_EQ(got.ch, cp437::to_unicode(want.ch)) << r << "," << c;
      ASSERT_EQ(got.fg, expected_fg(want.attr)) << r << "," << c;
      ASSERT_EQ(got.bg, expected_bg(want.attr)) << r << "," << c;
    }
  }
  EXPECT_EQ(vt.cursor_visible(), screen.cursor_visible());
  if (screen.cursor_visible()) {
    EXPECT_EQ(vt.row(), top + screen.cursor_row());
    EXPECT_EQ(vt.col(), left + screen.cursor_col());
  }
}

ScreenBuffer blank_screen(uint8_t attr = 0x1F) {
  ScreenBuffer s(25, 80);
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) s.put(r, c, ' ', attr);
  s.set_cursor_visible(false);
  return s;
}

std::string render(Renderer& r, const ScreenBuffer& s) {
  std::string out;
  r.render(s, out);
  return out;
}

// A renderer that has drawn `s` already, so the next frame is a diff.
Renderer drawn(const ScreenBuffer& s, RenderStyle style = {}) {
  Renderer r(style, 25, 80);
  render(r, s);
  return r;
}

TEST(TerminalRender, FirstFrameClearsAndDrawsEveryCell) {
  ScreenBuffer s = blank_screen();
  s.put(0, 0, 0xC9, 0x1F);
  s.put(24, 79, 0xBC, 0x1F);
  Renderer r({}, 25, 80);
  const std::string out = render(r, s);
  EXPECT_TRUE(out.starts_with(kFullFrameStart));
  test::VtScreen vt(25, 80);
  vt.feed(out);
  expect_shows(vt, s, 25, 80);
  // One SGR for the whole screen, and rows joined by CR LF, not by moves:
  // 2000 cells (two of them 3-byte box characters) and 24 line ends.
  EXPECT_EQ(out.find("\x1b[97;44m"), kFullFrameStart.size());
  EXPECT_EQ(out.find('\x1b', kFullFrameStart.size() + 1), std::string::npos);
  EXPECT_EQ(out.size(), kFullFrameStart.size() + 8 + 2000 + 4 + 24 * 2);
}

TEST(TerminalRender, AnUnchangedScreenWritesNothing) {
  ScreenBuffer s = blank_screen();
  Renderer r = drawn(s);
  EXPECT_EQ(render(r, s), "");
}

struct DiffCase {
  const char* name;
  std::vector<std::tuple<int, int, uint8_t, uint8_t>> cells;  // row, col, char, attr
  std::string expected;
};

// The first frame leaves the cursor waiting to wrap at the end of row 24.
const std::vector<DiffCase> kDiffCases = {
    {"one cell, same colour", {{10, 20, 'X', 0x1F}}, "\x1b[11;21HX"},
    {"cells that follow need no move", {{5, 10, 'A', 0x1F}, {5, 11, 'B', 0x1F}}, "\x1b[6;11HAB"},
    {"short gap rewritten, not moved over",
     {{5, 10, 'A', 0x1F}, {5, 14, 'B', 0x1F}},
     "\x1b[6;11HA   B"},
    {"long gap skipped forward", {{5, 10, 'A', 0x1F}, {5, 40, 'B', 0x1F}}, "\x1b[6;11HA\x1b[29CB"},
    {"next row at column 0 by CR LF", {{5, 10, 'A', 0x1F}, {6, 0, 'B', 0x1F}}, "\x1b[6;11HA\r\nB"},
    {"back a little on the next row",
     {{5, 10, 'A', 0x1F}, {6, 9, 'B', 0x1F}},
     "\x1b[6;11HA\x1b[B\b\bB"},
    {"home", {{0, 0, 'A', 0x1F}}, "\x1b[HA"},
    {"column 0 of another row", {{7, 0, 'A', 0x1F}}, "\x1b[8HA"},
    {"attribute run: SGR where it changes, only the part that changes",
     {{3, 0, 'a', 0x1F}, {3, 1, 'b', 0x70}, {3, 2, 'c', 0x70}, {3, 3, 'd', 0x7F}},
     "\x1b[4Ha\x1b[30;47mbc\x1b[97md"},
    {"bit 7 is a bright background, never blink", {{2, 2, 'x', 0xC0}}, "\x1b[3;3H\x1b[30;101mx"},
    {"control code points drawn as glyphs",
     {{1, 1, 0x01, 0x1F}, {1, 2, 0x1B, 0x1F}},
     "\x1b[2;2H\xe2\x98\xba\xe2\x86\x90"},
};

TEST(TerminalRender, DiffFramesWriteOnlyChangedCellsInFewBytes) {
  for (const DiffCase& tc : kDiffCases) {
    SCOPED_TRACE(tc.name);
    ScreenBuffer s = blank_screen();
    Renderer r = drawn(s);
    for (auto [row, col, ch, attr] : tc.cells) s.put(row, col, ch, attr);
    EXPECT_EQ(render(r, s), tc.expected);
  }
}

TEST(TerminalRender, VisibleCursorIsPlacedAndShown) {
  ScreenBuffer s = blank_screen();
  Renderer r = drawn(s);
  s.set_cursor(12, 40);
  s.set_cursor_visible(true);
  EXPECT_EQ(render(r, s), "\x1b[13;41H\x1b[?25h");
  s.set_cursor(12, 43);
  EXPECT_EQ(render(r, s), "\x1b[3C");
  s.set_cursor_visible(false);
  EXPECT_EQ(render(r, s), "\x1b[?25l");
}

TEST(TerminalRender, HighlightBarMoveStaysSmall) {
  // A menu's highlight moving down one item: two rows of 20 cells recoloured.
  ScreenBuffer s = blank_screen();
  for (int c = 30; c < 50; ++c) s.put(10, c, c == 31 ? 'I' : ' ', 0x70);
  Renderer r = drawn(s);
  for (int c = 30; c < 50; ++c) {
    s.put(10, c, s.at(10, c).ch, 0x1F);
    s.put(11, c, c == 31 ? 'J' : ' ', 0x70);
  }
  const std::string out = render(r, s);
  EXPECT_LE(out.size(), 70u) << out.size();
  test::VtScreen vt(25, 80);
  Renderer fresh({}, 25, 80);
  ScreenBuffer before = blank_screen();
  for (int c = 30; c < 50; ++c) before.put(10, c, c == 31 ? 'I' : ' ', 0x70);
  vt.feed(render(fresh, before));
  vt.feed(render(fresh, s));
  expect_shows(vt, s, 25, 80);
}

TEST(TerminalRender, AllCodePointsDrawAsTheirGlyphsAndNoRawControls) {
  ScreenBuffer s = blank_screen(0x07);
  for (int i = 0; i < 256; ++i) s.put(i / 80, i % 80, static_cast<uint8_t>(i), 0x07);
  Renderer r({}, 25, 80);
  test::VtScreen vt(25, 80);
  vt.feed(render(r, s));
  expect_shows(vt, s, 25, 80);  // the emulator rejects raw control bytes
}

TEST(TerminalRender, WithoutUtf8LinesUseDecGraphicsAndNothingAbove127) {
  ScreenBuffer s = blank_screen(0x07);
  const std::string box = "\xc9\xcd\xbb\xb3\xc4\xda\xc5\x82";  // double and single lines, é
  for (size_t i = 0; i < box.size(); ++i)
    s.put(0, static_cast<int>(i), static_cast<uint8_t>(box[i]), 0x07);
  for (int i = 0; i < 256; ++i) s.put(1 + i / 80, i % 80, static_cast<uint8_t>(i), 0x07);
  Renderer r({Charset::kDecGraphics, true}, 25, 80);
  const std::string out = render(r, s);
  for (const char b : out) ASSERT_LT(static_cast<unsigned char>(b), 0x80);
  test::VtScreen vt(25, 80);
  vt.feed(out);
  ASSERT_TRUE(vt.errors().empty()) << vt.errors().front();
  const std::string want = "lqkxqlne";
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(vt.at(0, static_cast<int>(i)).ch, static_cast<char32_t>(want[i])) << i;
    EXPECT_EQ(vt.at(0, static_cast<int>(i)).graphics, i + 1 < want.size()) << i;
  }
  // A frame that ends on a line character selects the ASCII set again.
  Renderer d = drawn(blank_screen(0x07), {Charset::kDecGraphics, true});
  ScreenBuffer one = blank_screen(0x07);
  one.put(5, 5, 0xC4, 0x07);
  EXPECT_EQ(render(d, one), "\x1b[6;6H\x1b(0q\x1b(B");
}

TEST(TerminalRender, AsciiFallbackDrawsPlusMinusBar) {
  ScreenBuffer s = blank_screen(0x07);
  const std::string box = "\xc9\xcd\xbb\xba\xb3\xdb";
  for (size_t i = 0; i < box.size(); ++i)
    s.put(0, static_cast<int>(i), static_cast<uint8_t>(box[i]), 0x07);
  Renderer r({Charset::kAscii, true}, 25, 80);
  test::VtScreen vt(25, 80);
  vt.feed(render(r, s));
  EXPECT_EQ(vt.text(0).substr(0, 6), "+-+||#");
}

// Without colour every attribute is a rendition: its own colour is blanks,
// a bright foreground bold, a light background reverse video, all else plain;
// no colour code ever goes out.
TEST(TerminalRender, MonochromeDrawsRenditionsOnly) {
  struct Case {
    uint8_t attr;
    bool blank;
    bool bold;
    bool reverse;
  };
  const Case cases[] = {
      {0x07, false, false, false},  // white on black
      {0x01, false, false, false},  // blue on black
      {0x17, false, false, false},  // white on blue
      {0x0F, false, true, false},   // bright white on black
      {0x08, false, true, false},   // grey on black
      {0x1F, false, true, false},   // bright white on blue
      {0x70, false, false, true},   // black on white
      {0x7F, false, true, true},    // bright white on white
      {0xE0, false, false, true},   // black on yellow
      {0x8F, false, true, true},    // bright white on grey
      {0x00, true, false, false},   // black on black
      {0x44, true, false, false},   // red on red
      {0x77, true, false, true},    // white on white
      {0x88, true, false, true},    // grey on grey
      {0xFF, true, false, true},    // bright white on bright white
  };
  ScreenBuffer s = blank_screen(0x07);
  for (size_t i = 0; i < std::size(cases); ++i) s.put(3, static_cast<int>(i), 'x', cases[i].attr);
  Renderer r({Charset::kUtf8, false}, 25, 80);
  const std::string out = render(r, s);
  test::VtScreen vt(25, 80);
  vt.feed(out);
  ASSERT_TRUE(vt.errors().empty()) << vt.errors().front();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const auto& got = vt.at(3, static_cast<int>(i));
    SCOPED_TRACE(static_cast<int>(c.attr));
    EXPECT_EQ(got.ch, c.blank ? U' ' : U'x');
    EXPECT_EQ(got.bold, c.bold);
    EXPECT_EQ(got.reverse, c.reverse);
    EXPECT_FALSE(got.underline);
    EXPECT_EQ(got.fg, 39);
    EXPECT_EQ(got.bg, 49);
  }
  // A diff frame changes renditions with one short SGR each.
  Renderer d = drawn(s, {Charset::kUtf8, false});
  ScreenBuffer next = s;
  next.put(0, 0, 'a', 0x70);
  next.put(0, 1, 'b', 0x0F);
  next.put(0, 2, 'c', 0x07);
  EXPECT_EQ(render(d, next), "\x1b[H\x1b[0;7ma\x1b[0;1mb\x1b[0mc");
}

// A larger terminal shows the screen in its middle; a resize moves it to the
// middle of the new size.
TEST(TerminalRender, LargerTerminalShowsTheScreenCentredWithABlankMargin) {
  ScreenBuffer s = blank_screen();
  s.put(0, 0, '<', 0x4E);
  s.put(0, 79, '>', 0x4E);
  s.put(24, 79, '!', 0x4E);
  s.set_cursor(24, 79);
  s.set_cursor_visible(true);
  Renderer r({}, 50, 132);
  test::VtScreen vt(50, 132);
  vt.feed(render(r, s));
  EXPECT_EQ(r.row_offset(), 12);
  EXPECT_EQ(r.col_offset(), 26);
  EXPECT_EQ(vt.at(12, 26).ch, U'<');
  expect_shows(vt, s, 50, 132);
  s.put(1, 0, '+', 0x4E);  // no pending wrap at the screen's last column
  s.put(0, 79, ')', 0x4E);
  s.set_cursor(1, 1);
  vt.feed(render(r, s));
  expect_shows(vt, s, 50, 132);
  for (auto [rows, cols] : {std::pair{30, 100}, std::pair{25, 81}, std::pair{26, 80}}) {
    SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(cols));
    r.resize(rows, cols);
    test::VtScreen fresh(rows, cols);
    const std::string out = render(r, s);
    EXPECT_TRUE(out.starts_with(kFullFrameStart));
    fresh.feed(out);
    expect_shows(fresh, s, rows, cols);
  }
}

TEST(TerminalRender, SmallTerminalShowsNoticeOnceThenRedrawsInFull) {
  ScreenBuffer s = blank_screen();
  Renderer r({}, 24, 80);
  const std::string notice = render(r, s);
  EXPECT_NE(notice.find("Please enlarge the terminal to 80 x 25"), std::string::npos);
  EXPECT_EQ(render(r, s), "");
  r.resize(25, 80);
  const std::string full = render(r, s);
  EXPECT_TRUE(full.starts_with(kFullFrameStart));
  test::VtScreen vt(25, 80);
  vt.feed(full);
  expect_shows(vt, s, 25, 80);
}

TEST(TerminalRender, InvalidateRedrawsEverything) {
  ScreenBuffer s = blank_screen();
  Renderer r = drawn(s);
  r.invalidate();
  const std::string out = render(r, s);
  EXPECT_TRUE(out.starts_with(kFullFrameStart));
  EXPECT_GT(out.size(), 2000u);
}

TEST(TerminalRender, FarewellPutsCursorOnAFreshLineBelowTheScreen) {
  ScreenBuffer s = blank_screen();
  Renderer none({}, 25, 80);
  EXPECT_EQ(none.farewell(), "\x1b[0m\x1b(B\x1b[?25h");  // nothing drawn: stay put
  Renderer r = drawn(s);
  EXPECT_EQ(r.farewell(), "\x1b[0m\x1b(B\x1b[?25h\x1b[25H\r\n");
  Renderer tall({}, 40, 80);  // the screen on rows 7 to 31
  render(tall, s);
  EXPECT_EQ(tall.farewell(), "\x1b[0m\x1b(B\x1b[?25h\x1b[32H\r\n");
}

// Random frames on terminals of several sizes: whatever the diff and the
// cursor moves chosen, the terminal ends up showing the buffer.
TEST(TerminalRender, RandomFramesAlwaysLeaveTheTerminalShowingTheBuffer) {
  std::mt19937 rng(20240601);
  for (auto [rows, cols] :
       {std::pair{25, 80}, std::pair{30, 81}, std::pair{26, 120}, std::pair{40, 120}}) {
    SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(cols));
    ScreenBuffer s = blank_screen();
    Renderer r({}, rows, cols);
    test::VtScreen vt(rows, cols);
    for (int frame = 0; frame < 300; ++frame) {
      const int changes = static_cast<int>(rng() % 40);
      for (int i = 0; i < changes; ++i) {
        const int row = static_cast<int>(rng() % 25);
        const int col = static_cast<int>(rng() % 80);
        const int len = 1 + static_cast<int>(rng() % 8);
        const auto attr = static_cast<uint8_t>(rng() % 4 == 0 ? rng() : 0x1F);
        for (int k = 0; k < len; ++k) s.put(row, col + k, static_cast<uint8_t>(rng()), attr);
      }
      s.set_cursor_visible(rng() % 3 == 0);
      s.set_cursor(static_cast<int>(rng() % 25), static_cast<int>(rng() % 80));
      vt.feed(render(r, s));
      expect_shows(vt, s, rows, cols);
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace qv::term
