// Trimming blanks at the ends of a text.
#include "platform/trim.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

struct Case {
  std::string_view text;
  std::string_view blanks;
  std::string_view both;   // trim
  std::string_view right;  // trim_right
  std::string_view left;   // trim_left
};

TEST(Trim, TakesOnlyTheNamedBlanksAtTheEnds) {
  const Case cases[] = {
      {"", kSpaces, "", "", ""},
      {"   ", kSpaces, "", "", ""},
      {"  a b  ", kSpaces, "a b", "  a b", "a b  "},
      {"abc", kSpaces, "abc", "abc", "abc"},
      {"\ta\t", kSpaces, "\ta\t", "\ta\t", "\ta\t"},  // a tab is not a space
      {" \ta b\t ", kSpacesAndTabs, "a b", " \ta b", "a b\t "},
      {"key = v\r", kSpacesAndTabs, "key = v\r", "key = v\r", "key = v\r"},
      {" key = v \r", kLineBlanks, "key = v", " key = v", "key = v \r"},
      {"\r\t \r", kLineBlanks, "", "", ""},
      {std::string_view("\0 x \0", 5), kSpaces, std::string_view("\0 x \0", 5),
       std::string_view("\0 x \0", 5), std::string_view("\0 x \0", 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(trim(c.text, c.blanks), c.both);
    EXPECT_EQ(trim_right(c.text, c.blanks), c.right);
    EXPECT_EQ(trim_left(c.text, c.blanks), c.left);
  }
}

TEST(Trim, IsAViewIntoTheText) {
  constexpr std::string_view text = "  word  ";
  static_assert(trim(text) == "word");
  EXPECT_EQ(trim(text).data(), text.data() + 2);
}

}  // namespace
}  // namespace qv
