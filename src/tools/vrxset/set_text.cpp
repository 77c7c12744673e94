// CP437 texts as TOML strings and back.
#include "tools/vrxset/set_text.h"

#include <cstdio>

#include "platform/cp437.h"
#include "platform/trim.h"

namespace qv::vrxset {

// Converts texts both ways between UTF-8 and CP437 bytes, with CR LF as the one special pair.
// Reading copies ASCII straight through and decodes the rest, stopping at the first character
// without a CP437 form. Writing picks the multi-line form only if a CR LF is there, then escapes
// or translates byte by byte.
std::optional<std::string> to_cp437(std::string_view utf8, std::string* why) {
  std::string out;
  out.reserve(utf8.size());
  char32_t previous = 0;
  for (size_t at = 0; at < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[at]);
    if (byte < 0x80 && byte != '\n') {  // plain ASCII is itself
      out.push_back(static_cast<char>(byte));
      previous = byte;
      ++at;
      continue;
    }
    const auto c = cp437::decode_utf8(utf8.substr(at));
    if (!c) {
      if (why) *why = "text that is not UTF-8";
      return std::nullopt;
    }
    at += c->length;
    if (c->code == U'\n') {
      // An escaped CR before the line break was already copied as ASCII, so adding another would
      // give CR CR LF.
      if (previous != U'\r') out.push_back('\r');
      out.push_back('\n');
    } else if (const auto b = cp437::from_unicode(c->code)) {
      out.push_back(static_cast<char>(*b));
    } else {
      if (why) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "character U+%04X has no code page 437 form",
                      static_cast<unsigned>(c->code));
        *why = buf;
      }
      return std::nullopt;
    }
    previous = c->code;
  }
  return out;
}

namespace {

void append_byte(std::string& out, unsigned char c) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\t': out += "\\t"; return;
    case 0: out += "\\u0000"; return;
    default: break;
  }
  if (c >= 0x20 && c < 0x7F) {
    out.push_back(static_cast<char>(c));
    return;
  }
  cp437::append_utf8(out, cp437::to_unicode(c));
}

}  // namespace

std::string toml_string(std::string_view bytes, bool multi_line) {
  const bool lines = multi_line && bytes.find("\r\n") != std::string_view::npos;
  // TOML drops a line break directly after the opening quotes, so this one adds nothing to the
  // text.
  std::string out = lines ? "\"\"\"\n" : "\"";
  for (size_t i = 0; i < bytes.size(); ++i) {
    // With lines set, "a", CR, LF, "b" becomes a, a real line break, b; a CR without LF falls
    // through to append_byte.
    if (lines && bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      out.push_back('\n');
      ++i;
      continue;
    }
    append_byte(out, static_cast<unsigned char>(bytes[i]));
  }
  out += lines ? "\"\"\"" : "\"";
  return out;
}

std::string rtrim(std::string_view s) { return std::string(trim_right(s)); }

}  // namespace qv::vrxset
