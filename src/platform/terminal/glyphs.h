// How a CP437 cell character is drawn on the terminal, per character set.
//
// In a UTF-8 locale every one of the 256 code points is drawn as its Unicode
// glyph (the control range included: byte 1 is a smiling face, never a raw
// control). Elsewhere the line and block characters use the terminal's DEC
// special-graphics set, or plain + - | when that is not wanted, and the rest
// fall back to the nearest plain ASCII letter, so that nothing shows as
// mojibake.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace qv::term {

enum class Charset {
  kUtf8,         // UTF-8 glyphs
  kDecGraphics,  // ASCII plus the DEC special-graphics set for lines and blocks
  kAscii,        // ASCII only
};

// The bytes that draw one character, and whether they belong to the DEC
// special-graphics set (which the terminal must have selected as G0).
struct Glyph {
  std::array<char, 4> bytes{};
  uint8_t length = 0;
  bool graphics = false;
  std::string_view text() const { return {bytes.data(), length}; }
};

// The glyphs of all 256 code points for one character set.
class GlyphTable {
 public:
  explicit GlyphTable(Charset charset);
  const Glyph& operator[](uint8_t c) const { return glyphs_[c]; }
  Charset charset() const { return charset_; }

 private:
  Charset charset_;
  std::array<Glyph, 256> glyphs_;
};

// The plain ASCII character that stands in for CP437 byte `c` (itself for
// printable ASCII).
char ascii_fallback(uint8_t c);

// The DEC special-graphics character that draws CP437 byte `c`, or 0 when the
// set has none.
char dec_graphics(uint8_t c);

}  // namespace qv::term
