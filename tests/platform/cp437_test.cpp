// CP437 glyphs and the UTF-8 codec.
#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace qv::cp437 {
namespace {

TEST(Cp437, EveryByteRoundTripsThroughItsGlyph) {
  for (int b = 1; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(from_utf8(to_utf8(one)), one) << "byte " << b;
  }
}

TEST(Cp437, BoxDrawingAndControlGlyphs) {
  EXPECT_EQ(to_utf8("\xC9\xCD\xBB"), "╔═╗");
  EXPECT_EQ(to_utf8("\x01\x0D"), "☺♪");
  EXPECT_EQ(to_unicode(0), U' ');
}

TEST(Cp437, Utf8DecodingRejectsMalformedInput) {
  bool more = false;
  EXPECT_FALSE(decode_utf8("\xE2\x95", &more));
  EXPECT_TRUE(more);
  EXPECT_FALSE(decode_utf8("\xC0\x80", &more));  // overlong
  EXPECT_FALSE(more);
  EXPECT_FALSE(decode_utf8("\xED\xA0\x80"));  // surrogate
  EXPECT_EQ(from_utf8("a\xFFz"), "a\xFFz");   // invalid bytes kept
  EXPECT_EQ(from_utf8("€"), "?");             // no CP437 form
}

}  // namespace
}  // namespace qv::cp437
