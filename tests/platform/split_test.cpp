// Cutting a text at its separators.
#include "platform/split.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Compares split with a table of texts, separator sets and the pieces expected, empty ones
// included.
TEST(Split, EverySeparatorEndsAPiece) {
  struct Case {
    std::string_view text;
    std::string_view separators;
    std::vector<std::string_view> pieces;
  };
  // n separators give n + 1 pieces, so three in a row at the end leave three empty ones. The NUL
  // case needs explicit lengths, as a plain literal would end at the NUL.
  const Case cases[] = {
      {"", ";", {""}},
      {"D=/srv", ";", {"D=/srv"}},
      {"D=/a;E=/b", ";", {"D=/a", "E=/b"}},
      {"a;;b", ";", {"a", "", "b"}},
      {";a;", ";", {"", "a", ""}},
      {"dir\\sub/file", "\\/", {"dir", "sub", "file"}},  // any of several separators
      {"echo a\r\n\x1a", "\r\n\x1a", {"echo a", "", "", ""}},
      {std::string_view("a\0b", 3), std::string_view("\0", 1), {"a", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(split(c.text, c.separators), c.pieces) << c.text;
}

}  // namespace
}  // namespace qv
