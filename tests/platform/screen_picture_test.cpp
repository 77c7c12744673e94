// The layout tests' picture comparison (tests/support/screen_picture.h): a
// screen that matches its picture and attribute map passes; every kind of
// difference fails and says where; a malformed picture fails rather than
// passing unread.
#include "support/screen_picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"

namespace qv {
namespace {

using test::AttrLegend;
using test::shows_attrs;
using test::shows_picture;

// Checks the comparison helpers against one small known screen. small_screen draws it, kPicture
// and kAttrs describe it exactly, and the tables of cases then spoil one thing at a time. A case
// passes only if the comparison fails and its message holds the expected words, so changing the
// screen means changing the picture, the map and the cases with it.
constexpr uint8_t kPlain = 7, kFrame = 27, kBright = 31;
const AttrLegend kLegend = {{'.', kPlain}, {'f', kFrame}, {'b', kBright}};

// A 3 x 10 screen: a double frame corner and a word in the frame colour,
// one bright cell, the rest plain blanks.
ScreenBuffer small_screen() {
  ScreenBuffer b(3, 10);
  // Converted to CP437 first, so that each glyph is one byte and the byte index is also the
  // column. The UTF-8 form has three bytes for each frame character.
  const std::string top = cp437::from_utf8("╔═Menu═╗");
  // The eight glyphs fill columns 0 to 7; columns 8 and 9 stay plain blanks.
  for (int c = 0; c < 8; ++c)
    b.put(0, c, static_cast<uint8_t>(top[static_cast<size_t>(c)]), kFrame);
  b.put(1, 4, 'x', kBright);
  return b;
}

// The line break right after the opening parenthesis is not a row. Rows may stop short, the rest
// counting as blanks, but the empty third row has to be there.
const char* const kPicture = R"(
╔═Menu═╗
    x

)";
// Unlike the picture, the map needs all ten cells in every row; a shorter row is an error.
const char* const kAttrs = R"(
ffffffff..
....b.....
..........
)";

TEST(ScreenPicture, AMatchingScreenPasses) {
  const ScreenBuffer b = small_screen();
  EXPECT_TRUE(shows_picture(b, kPicture));
  EXPECT_TRUE(shows_attrs(b, kAttrs, kLegend));
  EXPECT_TRUE(shows_picture(b, kPicture, kAttrs, kLegend));
}

TEST(ScreenPicture, EachDifferenceFailsAndSaysWhere) {
  struct Case {
    const char* what;
    std::string picture;
    std::string attrs;
    std::vector<std::string> said;  // pieces of the failure message
  };
  // In the first case the carets must stand under column 4 of both panels: the row label and bar
  // take 6 characters, so 6 + 4 = 10 blanks come before the first one.
  const std::vector<Case> cases = {
      {"one character",
       "\n╔═Menu═╗\n    y\n\n",
       kAttrs,
       {"text differs", " 1 * |    y     |", "|    x     |",
        "\n          ^     "
        "      "
        "    ^"}},
      {"a blank the screen does not show", "\n╔═Menu═╗\n\n\n", kAttrs, {" 1 * |          |"}},
      {"a single line where the screen has a double", "\n╔─Menu═╗\n    x\n\n", kAttrs, {" 0 *"}},
      {"one attribute",
       kPicture,
       "\nffffffff..\n....f.....\n..........\n",
       {"attributes differ", "row 1 column 4: attribute 31, not 27 ('f')", " 1 * |....f.....|",
        "|....b.....|"}},
  };
  for (const Case& c : cases) {
    // The screen is drawn afresh for each case, and text and attributes are compared in one call,
    // so a case can spoil either.
    const ::testing::AssertionResult r = shows_picture(small_screen(), c.picture, c.attrs, kLegend);
    ASSERT_FALSE(r) << c.what;
    for (const std::string& piece : c.said)
      EXPECT_NE(std::string(r.message()).find(piece), std::string::npos)
          << c.what << ": no \"" << piece << "\" in\n"
          << r.message();
  }
  // A cell whose attribute has no letter in the legend shows as '?'.
  ScreenBuffer odd = small_screen();
  // 99 is not in kLegend, so the last cell of the bottom row has no letter to be shown with.
  odd.put(2, 9, ' ', 99);
  const ::testing::AssertionResult r = shows_attrs(odd, kAttrs, kLegend);
  ASSERT_FALSE(r);
  EXPECT_NE(std::string(r.message()).find("|.........?|"), std::string::npos) << r.message();
}

TEST(ScreenPicture, AMalformedPictureFails) {
  struct Case {
    const char* what;
    std::string picture;
    std::string attrs;
    std::string said;
  };
  // Rows are counted by their line breaks after the opening one: two give 2 rows, four give 4, and
  // both miss the screen's 3. In the row that is too long, 4 blanks, the x and 6 more blanks make
  // 11 cells.
  const std::vector<Case> cases = {
      {"too few rows", "\n╔═Menu═╗\n    x\n", kAttrs, "the picture has 2 rows, the screen 3"},
      {"too many rows", "\n╔═Menu═╗\n    x\n\n\n", kAttrs, "the picture has 4 rows, the screen 3"},
      {"a row too long", "\n╔═Menu═╗\n    x      \n\n", kAttrs,
       "row 1 of the picture has 11 cells, the screen 10"},
      {"not UTF-8", "\n╔═Menu═╗\n    x\xff\n\n", kAttrs, "row 1 of the picture is not UTF-8"},
      {"a short attribute row", kPicture, "\nffffffff..\n....b\n..........\n",
       "a row of 5 cells, the screen 10 (attribute map row 1)"},
      {"too few attribute rows", kPicture, "\nffffffff..\n....b.....\n",
       "the attribute map has 2 rows, the screen 3"},
      {"a letter outside the legend", kPicture, "\nffffffff..\n....z.....\n..........\n",
       "the legend has no 'z' (attribute map row 1)"},
  };
  for (const Case& c : cases) {
    const ::testing::AssertionResult r = shows_picture(small_screen(), c.picture, c.attrs, kLegend);
    ASSERT_FALSE(r) << c.what;
    // The reason is checked as well, since a malformed picture could also fail merely as a
    // difference.
    EXPECT_NE(std::string(r.message()).find(c.said), std::string::npos) << c.what << ":\n"
                                                                        << r.message();
  }
}

}  // namespace
}  // namespace qv
