// Texts between a TOML set file (UTF-8) and the tables (code page 437).
//
// Every CP437 byte has a character: the control bytes show as their glyphs
// (1 as a smiling face, 13 as a musical note), as the runner draws them.
// Line breaks are the exception: a line break in a TOML string is CR LF in
// the tables, and CR LF in the tables is a line break in TOML. A lone CR
// or LF byte is written as its glyph, so every text goes both ways.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv::vrxset {

// The CP437 bytes of a UTF-8 text; nullopt with `why` set for a character
// that has no CP437 form ("character U+20AC has no code page 437 form").
// A line break (LF not preceded by an escaped CR) becomes CR LF.
std::optional<std::string> to_cp437(std::string_view utf8, std::string* why);

// A TOML string literal for CP437 `bytes`: a basic string, or, when the
// text holds CR LF and `lines` is set, a multi-line basic string with one
// line per line (without `lines` CR and LF are written as their glyphs).
std::string toml_string(std::string_view bytes, bool lines = true);

// The text with trailing blanks removed (fields are stored blank-filled).
std::string rtrim(std::string_view s);

}  // namespace qv::vrxset
