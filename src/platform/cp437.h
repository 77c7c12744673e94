// Code page 437: the character set of every screen cell and every stored text.
//
// The table maps each of the 256 code points to the Unicode character it shows
// as, including the glyphs of the control range (1 is a smiling face, 13 a
// musical note), so that any byte can be drawn on a UTF-8 terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::cp437 {

// The Unicode code point that CP437 byte `c` is drawn as.
char32_t to_unicode(uint8_t c);

// The CP437 byte that shows `u`, if any. Plain ASCII maps to itself.
std::optional<uint8_t> from_unicode(char32_t u);

// Appends the UTF-8 form of code point `u` to `out`.
void append_utf8(std::string& out, char32_t u);

// CP437 bytes to UTF-8 text (every byte becomes its glyph, controls included).
std::string to_utf8(std::string_view s);

// UTF-8 text to CP437 bytes: characters without a CP437 form become '?';
// bytes that are not valid UTF-8 are kept as they are.
std::string from_utf8(std::string_view s);

// The other case of a letter: the ASCII letters and the letters of the code
// page that have both cases in it (ä Ä, ö Ö, ü Ü, é É, å Å, æ Æ, ç Ç, ñ Ñ).
// Letters without a partner in the code page (á, â, ÿ, ...) and every other
// byte stay as they are.
char upper(char c);
char lower(char c);
std::string upper(std::string_view s);
std::string lower(std::string_view s);
// Equal but for the case of the letters above: how file names match.
bool iequals(std::string_view a, std::string_view b);

// Decodes one UTF-8 sequence at the start of `s`. Returns the code point and
// its length, or nullopt when `s` does not start with a complete, valid
// sequence. `need_more` is set when `s` is a valid but incomplete prefix.
struct Utf8Char {
  char32_t code;
  size_t length;
};
std::optional<Utf8Char> decode_utf8(std::string_view s, bool* need_more = nullptr);

}  // namespace qv::cp437
