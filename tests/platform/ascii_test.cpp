// ASCII letter case: only a-z and A-Z change, whatever the locale.
#include "platform/ascii.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(Ascii, OnlyTheTwentySixLettersChangeCase) {
  // Every byte: those next to the letter ranges stay, and so do the code
  // page 437 letters above 127 (0x81 u umlaut), which a locale could fold.
  const std::string all_bytes = [] {
    std::string s;
    for (int c = 0; c < 256; ++c) s.push_back(static_cast<char>(c));
    return s;
  }();
  const std::string upper = ascii_upper(all_bytes), lower = ascii_lower(all_bytes);
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    const bool small = c >= 'a' && c <= 'z', capital = c >= 'A' && c <= 'Z';
    EXPECT_EQ(upper[static_cast<size_t>(c)], small ? static_cast<char>(c - 32) : ch) << c;
    EXPECT_EQ(lower[static_cast<size_t>(c)], capital ? static_cast<char>(c + 32) : ch) << c;
  }
  EXPECT_EQ(ascii_upper("vrx.dbf \x81"), "VRX.DBF \x81");
}

TEST(Ascii, EqualButForCase) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"vrxtitle.dbf", "VRXTITLE.DBF", true},
      {"Menu", "mENU", true},
      {"", "", true},
      {"a", "ab", false},  // a prefix is not equal
      {"@", "`", false},   // 0x40 and 0x60 differ by the case bit but are no letters
      {"[", "{", false},
      {"vrx", "vrz", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ascii_iequals(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

}  // namespace
}  // namespace qv
