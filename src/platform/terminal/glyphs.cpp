// Glyph tables for drawing CP437 cells in UTF-8, DEC special graphics or ASCII.
#include "platform/terminal/glyphs.h"

#include <string>

#include "platform/cp437.h"

namespace qv::term {
namespace {

// Plain stand-ins for the control-range glyphs (0x00-0x1F) and for 0x80-0xFF:
// accented letters lose their accents, lines become + - |, blocks #.
constexpr std::string_view kLowFallback = " oo*****#o#*****><|!PS-|^v><L-^v";
constexpr std::string_view kHighFallback =
    "CueaaaaceeeiiiAA"   // 0x80
    "EaAooouuyOUcLYPf"   // 0x90
    "aiounNao?--%%!<>"   // 0xA0
    "###|++++++|+++++"   // 0xB0
    "++++-++++++++-++"   // 0xC0
    "+++++++++++#####"   // 0xD0
    "aBGpSsutFOOd8fen"   // 0xE0
    "=+><||/~o..vn2# ";  // 0xF0

// DEC special graphics for 0xB0-0xDF: shades, single and double lines (both
// drawn single), blocks.
constexpr std::string_view kDecLines =
    "aaaxuuukkuxkjjjk"   // 0xB0
    "mvwtqnttmlvwtqnv"   // 0xC0
    "vwwmmllnnjlaaaaa";  // 0xD0
static_assert(kLowFallback.size() == 32 && kHighFallback.size() == 128 && kDecLines.size() == 48);

Glyph make_glyph(std::string_view bytes, bool graphics) {
  Glyph g;
  for (size_t i = 0; i < bytes.size() && i < g.bytes.size(); ++i) g.bytes[i] = bytes[i];
  g.length = static_cast<uint8_t>(bytes.size());
  g.graphics = graphics;
  return g;
}

Glyph utf8_glyph(uint8_t c) {
  std::string s;
  cp437::append_utf8(s, cp437::to_unicode(c));
  return make_glyph(s, false);
}

}  // namespace

char ascii_fallback(uint8_t c) {
  if (c < 0x20) return kLowFallback[c];
  if (c == 0x7F) return '^';
  if (c < 0x80) return static_cast<char>(c);
  return kHighFallback[c - 0x80];
}

char dec_graphics(uint8_t c) {
  if (c >= 0xB0 && c <= 0xDF) return kDecLines[c - 0xB0];
  switch (c) {
    case 0x04: return '`';  // diamond
    case 0x9C: return '}';  // pound sign
    case 0xE3: return '{';  // pi
    case 0xF1: return 'g';  // plus-minus
    case 0xF2: return 'z';  // greater-or-equal
    case 0xF3: return 'y';  // less-or-equal
    case 0xF8: return 'f';  // degree
    case 0xF9:
    case 0xFA: return '~';  // centred dot
    default: return 0;
  }
}

GlyphTable::GlyphTable(Charset charset) : charset_(charset) {
  for (int i = 0; i < 256; ++i) {
    const auto c = static_cast<uint8_t>(i);
    if (charset == Charset::kUtf8) {
      glyphs_[c] = utf8_glyph(c);
    } else if (char g = dec_graphics(c); g && charset == Charset::kDecGraphics) {
      glyphs_[c] = make_glyph(std::string_view(&g, 1), true);
    } else {
      const char a = ascii_fallback(c);
      glyphs_[c] = make_glyph(std::string_view(&a, 1), false);
    }
  }
}

}  // namespace qv::term
