// The screen buffer: what the screen shows, as rows x columns cells.
//
// A cell is a CP437 character and a colour attribute (background x 16 +
// foreground; bit 7 a bright background). The buffer also holds the text
// cursor. Every drawing service of the runtime writes here; the platforms
// present it (the terminal diffs it against what the terminal shows), and
// tests read it back as text and attributes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 7;
  bool operator==(const Cell&) const = default;
};

class ScreenBuffer {
 public:
  ScreenBuffer(int rows, int cols);

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  bool contains(int row, int col) const {
    return row >= 0 && row < rows_ && col >= 0 && col < cols_;
  }

  // Cells are addressed in screen coordinates; callers keep inside the screen.
  Cell& at(int row, int col) { return cells_[index(row, col)]; }
  const Cell& at(int row, int col) const { return cells_[index(row, col)]; }
  const std::vector<Cell>& cells() const { return cells_; }

  // Writes one cell when it lies on the screen; ignores it otherwise.
  void put(int row, int col, uint8_t ch, uint8_t attr);

  int cursor_row() const { return cursor_row_; }
  int cursor_col() const { return cursor_col_; }
  bool cursor_visible() const { return cursor_visible_; }
  void set_cursor(int row, int col);
  void set_cursor_visible(bool on) { cursor_visible_ = on; }

  // What bit 7 of an attribute means: a bright background (true) or a
  // blinking cell (false, the start-up state of the PC screen).
  bool bright_background() const { return bright_background_; }
  void set_bright_background(bool on) { bright_background_ = on; }

  // The whole screen as 2 x rows x cols bytes: character, attribute, row by row.
  std::string image() const;
  // Puts an image back; a shorter image fills as many cells as it holds.
  void restore(const std::string& image);

  // Row `row` as CP437 bytes and as UTF-8 text, for tests and printing.
  std::string row_text(int row) const;
  std::string row_utf8(int row) const;
  // Text of `len` cells from (row, col), as UTF-8.
  std::string text_utf8(int row, int col, int len) const;
  uint8_t attr(int row, int col) const { return at(row, col).attr; }

 private:
  size_t index(int row, int col) const {
    return static_cast<size_t>(row) * static_cast<size_t>(cols_) + static_cast<size_t>(col);
  }

  int rows_;
  int cols_;
  std::vector<Cell> cells_;
  int cursor_row_ = 0;
  int cursor_col_ = 0;
  bool cursor_visible_ = true;
  bool bright_background_ = false;
};

}  // namespace qv
