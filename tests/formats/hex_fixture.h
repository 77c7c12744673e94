// Damaged-file fixtures written as annotated hex dumps.
//
// A fixture is text: pairs of hex digits are bytes, "x20" after a byte
// repeats it (00 x20 is twenty zero bytes), and everything from "#" to the
// end of a line is a note on how the bytes came about.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace qv::test {

inline std::string from_hex(std::string_view text) {
  std::string out;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (c == 'x' && !out.empty()) {
      size_t j = i + 1;
      size_t n = 0;
      while (j < text.size() && text[j] >= '0' && text[j] <= '9')
        n = n * 10 + static_cast<size_t>(text[j++] - '0');
      if (n == 0) throw std::invalid_argument("bad repeat in hex fixture");
      out.append(n - 1, out.back());
      i = j;
    } else if (digit(c) >= 0) {
      if (i + 1 >= text.size() || digit(text[i + 1]) < 0)
        throw std::invalid_argument("odd hex digit in fixture");
      out.push_back(static_cast<char>(digit(c) * 16 + digit(text[i + 1])));
      i += 2;
    } else {
      ++i;
    }
  }
  return out;
}

}  // namespace qv::test
