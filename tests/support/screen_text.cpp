// Reading a screen in tests.
#include "support/screen_text.h"

#include "platform/cp437.h"

namespace qv::test {

// Both searches go through the screen from the top row: row_in_attr gathers the cells of one
// attribute as raw character bytes and converts them to UTF-8 at the end, while row_with looks
// inside one row at a time, so a text that runs over two rows is not found.
std::string row_in_attr(const ScreenBuffer& b, uint8_t attr) {
  std::string found;
  int rows = 0;
  for (int r = 0; r < b.rows(); ++r) {
    std::string bytes;
    for (int c = 0; c < b.cols(); ++c)
      if (b.attr(r, c) == attr) bytes.push_back(static_cast<char>(b.at(r, c).ch));
    if (bytes.empty()) continue;
    ++rows;
    // Blanks in the attribute count as a row too, so a blank bar beside the wanted row makes the
    // result empty.
    const size_t first = bytes.find_first_not_of(' ');
    found = first == std::string::npos
                ? ""
                : bytes.substr(first, bytes.find_last_not_of(' ') - first + 1);
  }
  return rows == 1 ? cp437::to_utf8(found) : "";
}

int row_with(const ScreenBuffer& b, const std::string& text) {
  for (int r = 0; r < b.rows(); ++r)
    if (b.row_utf8(r).find(text) != std::string::npos) return r;
  return -1;
}

bool shows(const ScreenBuffer& b, const std::string& text) { return row_with(b, text) >= 0; }

}  // namespace qv::test
