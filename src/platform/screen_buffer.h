// The screen buffer: what the screen shows, as rows x columns cells.
//
// A cell is a CP437 character and a colour attribute (background x 16 +
// foreground; bit 7 a bright background). The buffer also holds the text
// cursor. Cells change in one place only, put_cells(), which clips a run of
// cells at the screen's edges and never moves the cursor; everything else
// reads. The drawing services write through it; the platforms present the
// buffer (the terminal diffs it against what the terminal shows), and tests
// read it back as text and attributes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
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
  const Cell& at(int row, int col) const { return cells_[index(row, col)]; }
  const std::vector<Cell>& cells() const { return cells_; }
  // The cells of row `row` (inside the screen), left to right.
  std::span<const Cell> row_cells(int row) const {
    return {cells_.data() + index(row, 0), static_cast<size_t>(cols_)};
  }

  // Writes `cells` from (row, col) to the right. Cells that fall off the
  // screen (a row outside it, columns left of 0 or past the last) are
  // dropped; the run does not wrap to the next row. The cursor stays.
  void put_cells(int row, int col, std::span<const Cell> cells);
  // The same for the characters of `text`, all in `attr`.
  void put_cells(int row, int col, std::string_view text, uint8_t attr);
  // One cell, clipped as put_cells().
  void put(int row, int col, uint8_t ch, uint8_t attr) {
    const Cell c{ch, attr};
    put_cells(row, col, std::span<const Cell>(&c, 1));
  }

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

  // The part of a run of `len` cells from (row, col) that lies on the
  // screen: where it starts in cells_, how many leading cells are dropped,
  // and how many are written (0: nothing is).
  struct Run {
    size_t first = 0;
    size_t skip = 0;
    size_t count = 0;
  };
  Run clip(int row, int col, size_t len) const;

  int rows_;
  int cols_;
  std::vector<Cell> cells_;
  int cursor_row_ = 0;
  int cursor_col_ = 0;
  bool cursor_visible_ = true;
  bool bright_background_ = false;
};

}  // namespace qv
