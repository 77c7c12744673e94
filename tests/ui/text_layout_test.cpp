// Display lines: where texts break into rows.
#include "ui/text_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

// Rows are cut out by byte offsets, so line breaks and the blank dropped at a wrap don't appear in
// the result. Tab stops are fixed at 4.
std::vector<std::string> lines(std::string_view text, int length, bool wrap = true) {
  TextLayout l;
  l.build(text, length, 4, wrap);
  std::vector<std::string> out;
  for (size_t i = 0; i < l.size(); ++i)
    out.emplace_back(text.substr(l[i].begin, l[i].end - l[i].begin));
  return out;
}

using Lines = std::vector<std::string>;

TEST(TextLayout, EveryKindOfLineBreakEndsALine) {
  EXPECT_EQ(lines("a\r\nb\rc\nd\x8D\ne", 20), (Lines{"a", "b", "c", "d", "e"}));
  EXPECT_EQ(lines("a\r\n", 20), (Lines{"a", ""}));
  EXPECT_EQ(lines("", 20), (Lines{""}));
  EXPECT_EQ(lines("\n\n", 20), (Lines{"", "", ""}));
  // The first CR stands alone and the second pairs with the LF: two breaks, three lines.
  EXPECT_EQ(lines("\r\r\n", 20), (Lines{"", "", ""}));
}

TEST(TextLayout, WordWrapBreaksAfterTheLastBlankThatFits) {
  EXPECT_EQ(lines("the quick brown fox", 10), (Lines{"the quick", "brown fox"}));
  // With no blank to break at, the word is cut at the full length.
  EXPECT_EQ(lines("abcdefghijklmnop", 5), (Lines{"abcde", "fghij", "klmno", "p"}));
  EXPECT_EQ(lines("12345 789", 5), (Lines{"12345", "789"}));  // the blank that does not fit
  EXPECT_EQ(lines("the quick brown fox", 10, false), (Lines{"the quick brown fox"}));
}

TEST(TextLayout, TabsAdvanceToTheNextStop) {
  TextLayout l;
  const std::string t = "a\tb";
  l.build(t, 20, 4, true);
  // The tab fills columns 1 to 3, so b sits in column 4 and the width is 5.
  EXPECT_EQ(l[0].width, 5);
  EXPECT_EQ(l.column_of(t, 0, 2), 4);
  EXPECT_EQ(l.offset_at(t, 0, 2), 1u);  // inside the tab: the tab
}

TEST(TextLayout, LongLinesAndOddBytesAreLaidOutWhole) {
  std::string t(10000, 'x');
  t += std::string("\0\t\x1A", 3);
  TextLayout l;
  l.build(t, 64, 4, true);
  size_t shown = 0;
  for (size_t i = 0; i < l.size(); ++i) {
    EXPECT_LE(l[i].width, 64);
    shown += l[i].end - l[i].begin;
  }
  // The text has no line breaks or blanks to drop, so the rows must add up to every byte.
  EXPECT_EQ(shown, t.size());
  // 156 full rows hold 9984 bytes, which puts offset 9999 in row 156.
  EXPECT_EQ(l.line_of(9999), 9999u / 64);
}

}  // namespace
}  // namespace qv
