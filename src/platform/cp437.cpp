// CP437 to Unicode and back, and a small UTF-8 codec.
#include "platform/cp437.h"

#include <array>
#include <unordered_map>
#include <utility>

namespace qv::cp437 {
namespace {

// Converts between single-byte text and UTF-8 through this one table, whose entries stand in byte
// order. to_utf8 looks up each byte and encodes the result; from_utf8 decodes a sequence at a time
// and searches a map derived from the same table, so a changed entry affects both directions. The
// two are not exact inverses: byte 0 becomes a blank, which reads back as 32.
constexpr std::array<char32_t, 256> kGlyphs = {
#include "platform/cp437_table.inc"
};

const std::unordered_map<char32_t, uint8_t>& reverse_table() {
  // Built on the first call and shared afterwards. The table is walked downwards, so where two
  // bytes have the same glyph the lower one is stored last and wins.
  static const std::unordered_map<char32_t, uint8_t> table = [] {
    std::unordered_map<char32_t, uint8_t> t;
    // Control glyphs first, so that ASCII (inserted last) wins where both map.
    for (size_t i = 256; i-- > 0;) t[kGlyphs[i]] = static_cast<uint8_t>(i);
    // Adds the plain codes 0 to 127 beside the glyphs, so a control byte is found both by its own
    // code and by its picture.
    for (int i = 0; i < 128; ++i) t[static_cast<char32_t>(i)] = static_cast<uint8_t>(i);
    return t;
  }();
  return table;
}

}  // namespace

char32_t to_unicode(uint8_t c) { return c == 0 ? U' ' : kGlyphs[c]; }

std::optional<uint8_t> from_unicode(char32_t u) {
  const auto& t = reverse_table();
  auto it = t.find(u);
  if (it == t.end()) return std::nullopt;
  return it->second;
}

// The ranges choose one to four bytes. U+00E9 takes two: 0xC0 | 3 gives C3, and 0x80 | 0x29 gives
// A9.
void append_utf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out.push_back(static_cast<char>(u));
  } else if (u < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (u >> 6)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else if (u < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (u >> 12)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (u >> 18)));
    out.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  }
}

std::string to_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) append_utf8(out, to_unicode(static_cast<unsigned char>(c)));
  return out;
}

std::optional<Utf8Char> decode_utf8(std::string_view s, bool* need_more) {
  if (need_more) *need_more = false;
  if (s.empty()) return std::nullopt;
  const auto b0 = static_cast<unsigned char>(s[0]);
  size_t len;
  char32_t code;
  if (b0 < 0x80) return Utf8Char{b0, 1};
  // C0 and C1 could only start overlong two-byte forms; leaving them out here is why the later
  // overlong test begins at length 3.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    code = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    code = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    code = b0 & 0x07;
  } else {
    return std::nullopt;
  }
  for (size_t i = 1; i < len; ++i) {
    // Reached only if the bytes so far were valid: E2 82 asks for more, while E2 41 fails below
    // without asking.
    if (i >= s.size()) {
      if (need_more) *need_more = true;
      return std::nullopt;
    }
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
    code = (code << 6) | (b & 0x3F);
  }
  // Overlong forms and surrogates are not valid UTF-8.
  if ((len == 3 && code < 0x800) || (len == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
      (code >= 0xD800 && code <= 0xDFFF))
    return std::nullopt;
  return Utf8Char{code, len};
}

namespace {

// The code page's letters that have both cases: small, capital.
constexpr std::pair<uint8_t, uint8_t> kCasePairs[] = {
    {0x84, 0x8E}, {0x94, 0x99}, {0x81, 0x9A}, {0x82, 0x90},
    {0x86, 0x8F}, {0x91, 0x92}, {0x87, 0x80}, {0xA4, 0xA5},
};

}  // namespace

char upper(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  for (const auto& [small, capital] : kCasePairs)
    if (static_cast<uint8_t>(c) == small) return static_cast<char>(capital);
  return c;
}

char lower(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c + 32);
  for (const auto& [small, capital] : kCasePairs)
    if (static_cast<uint8_t>(c) == capital) return static_cast<char>(small);
  return c;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upper(c);
  return out;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower(c);
  return out;
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

std::string from_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    auto ch = decode_utf8(s.substr(i));
    if (!ch) {
      // Only one byte is skipped, so decoding resumes at the very next one; a cut-off E2 82 at the
      // end is kept as two raw bytes.
      out.push_back(s[i]);
      ++i;
      continue;
    }
    auto b = from_unicode(ch->code);
    out.push_back(b ? static_cast<char>(*b) : '?');
    i += ch->length;
  }
  return out;
}

}  // namespace qv::cp437
