// The screen buffer's cells, cursor and whole-screen images.
#include "platform/screen_buffer.h"

#include <algorithm>
#include <cstdint>

#include "platform/cp437.h"

namespace qv {

ScreenBuffer::ScreenBuffer(int rows, int cols)
    : rows_(rows), cols_(cols), cells_(static_cast<size_t>(rows) * static_cast<size_t>(cols)) {}

ScreenBuffer::Run ScreenBuffer::clip(int row, int col, size_t len) const {
  if (row < 0 || row >= rows_ || len == 0) return {};
  // 64-bit column arithmetic: a run may start far left of the screen and be
  // longer than any int.
  const int64_t from = col;
  const int64_t to = from + static_cast<int64_t>(std::min<size_t>(len, INT32_MAX));
  const int64_t begin = std::max<int64_t>(from, 0);
  const int64_t end = std::min<int64_t>(to, cols_);
  if (begin >= end) return {};
  return Run{index(row, static_cast<int>(begin)), static_cast<size_t>(begin - from),
             static_cast<size_t>(end - begin)};
}

void ScreenBuffer::put_cells(int row, int col, std::span<const Cell> cells) {
  const Run run = clip(row, col, cells.size());
  std::copy_n(cells.begin() + static_cast<ptrdiff_t>(run.skip), run.count,
              cells_.begin() + static_cast<ptrdiff_t>(run.first));
}

void ScreenBuffer::put_cells(int row, int col, std::string_view text, uint8_t attr) {
  const Run run = clip(row, col, text.size());
  for (size_t i = 0; i < run.count; ++i)
    cells_[run.first + i] = Cell{static_cast<uint8_t>(text[run.skip + i]), attr};
}

void ScreenBuffer::set_cursor(int row, int col) {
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
  for (int c = col; c < col + len; ++c)
    if (contains(row, c)) bytes.push_back(static_cast<char>(at(row, c).ch));
  return cp437::to_utf8(bytes);
}

}  // namespace qv
