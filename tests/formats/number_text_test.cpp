// Fixed-width number text: rounding, alignment, overflow, reading back.
#include "formats/number_text.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

struct Case {
  double value;
  int width, decimals;
  const char* text;
};

TEST(FixedText, FormatsAsTablesAndKeysWriteNumbers) {
  // Halves round away from zero: -12.5 gives -13, and 2.675 gives 2.68 although its binary value
  // lies slightly below the half. A result that rounds to zero loses its minus sign. The decimals
  // count towards the width, so 100 with one decimal needs five characters and fills a width of
  // four with stars.
  const Case cases[] = {
      {12, 6, 0, "    12"},         {3, 4, 1, " 3.0"},        {99.9, 4, 1, "99.9"},
      {2.675, 5, 2, " 2.68"},       {-12.5, 6, 0, "   -13"},  {0.5, 3, 0, "  1"},
      {-0.4, 3, 0, "  0"},          {123456, 6, 0, "123456"}, {1234567, 6, 0, "******"},
      {100, 4, 1, "****"},          {-1, 1, 0, "*"},          {0.05, 4, 2, "0.05"},
      {1e300, 10, 0, "**********"}, {999999, 6, 0, "999999"}, {12.345, 10, 3, "    12.345"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fixed_text(c.value, c.width, c.decimals), c.text)
        << c.value << " in " << c.width << "," << c.decimals;
}

// On overflow the output string must stay as it was, hence the preset text.
TEST(FixedText, FitsReportsOverflowInsteadOfStars) {
  std::string out = "kept";
  EXPECT_FALSE(fixed_text_fits(1000, 3, 0, &out));
  EXPECT_EQ(out, "kept");
  EXPECT_TRUE(fixed_text_fits(999, 3, 0, &out));
  EXPECT_EQ(out, "999");
}

TEST(ParseNumber, ReadsFieldTextAndStopsAtOtherCharacters) {
  struct Read {
    const char* text;
    double value;
  };
  // Text without leading digits, blank or starred, reads as 0 and not as an error.
  const Read reads[] = {
      {"    12", 12},  {"  -3.5", -3.5}, {"      ", 0},
      {"  12ab", 12},  {"******", 0},    {"+7", 7},
      {" 99.9", 99.9}, {"0.1", 0.1},     {"1234567890123456789012", 1234567890123456789012.0}};
  for (const Read& r : reads) EXPECT_DOUBLE_EQ(parse_number(r.text), r.value) << r.text;
}

}  // namespace
}  // namespace qv
