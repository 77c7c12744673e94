// The screen buffer's cells, cursor and whole-screen images.
#include "platform/screen_buffer.h"

#include <algorithm>

#include "platform/cp437.h"

namespace qv {

// Cells sit in one row-major vector whose size is fixed here, and image(), restore() and the text
// readers all walk it in that order. put() drops writes off the grid and set_cursor() clamps.
ScreenBuffer::ScreenBuffer(int rows, int cols)
    : rows_(rows), cols_(cols), cells_(static_cast<size_t>(rows) * static_cast<size_t>(cols)) {}

void ScreenBuffer::put(int row, int col, uint8_t ch, uint8_t attr) {
  if (!contains(row, col)) return;
  at(row, col) = Cell{ch, attr};
}

void ScreenBuffer::set_cursor(int row, int col) {
  // Needs at least one row and column: with none, the upper bound -1 falls below 0, which
  // std::clamp does not allow.
  cursor_row_ = std::clamp(row, 0, rows_ - 1);
  cursor_col_ = std::clamp(col, 0, cols_ - 1);
}

std::string ScreenBuffer::image() const {
  std::string out;
  out.reserve(cells_.size() * 2);
  for (const Cell& c : cells_) {
    out.push_back(static_cast<char>(c.ch));
    out.push_back(static_cast<char>(c.attr));
  }
  return out;
}

void ScreenBuffer::restore(const std::string& image) {
  // An odd trailing byte is ignored: 5 bytes fill 2 cells.
  const size_t n = std::min(cells_.size(), image.size() / 2);
  for (size_t i = 0; i < n; ++i) {
    cells_[i].ch = static_cast<uint8_t>(image[2 * i]);
    cells_[i].attr = static_cast<uint8_t>(image[2 * i + 1]);
  }
}

std::string ScreenBuffer::row_text(int row) const {
  std::string out;
  if (row < 0 || row >= rows_) return out;
  for (int c = 0; c < cols_; ++c) out.push_back(static_cast<char>(at(row, c).ch));
  return out;
}

std::string ScreenBuffer::row_utf8(int row) const { return cp437::to_utf8(row_text(row)); }

std::string ScreenBuffer::text_utf8(int row, int col, int len) const {
  std::string bytes;
  // Columns off the screen are skipped: col 78, len 5 on 80 columns gives 2 characters.
  for (int c = col; c < col + len; ++c)
    if (contains(row, c)) bytes.push_back(static_cast<char>(at(row, c).ch));
  return cp437::to_utf8(bytes);
}

}  // namespace qv
