// The console's frames: a screen buffer laid out as the cells of a console
// window, ready for one WriteConsoleOutputW.
//
// A console cell is a UTF-16 character and a console attribute. The PC's
// attribute bits and the console's are the same (blue 1, green 2, red 4,
// bright 8; the background the same times 16, bit 7 a bright background),
// so a colour screen's attributes go across unchanged. Without colour they
// become the grey shades the terminal's renditions stand for: text in its
// own background colour as blanks, a light background (white or any bright
// one) as black on white, a bright foreground as bright white, the rest
// plain. The CP437 bytes become their Unicode glyphs (platform/cp437.h).
//
// The screen stands in the middle of a larger window (row offset
// (rows - 25) / 2, column offset (columns - 80) / 2, rounded down); the
// margin around it is blank in the console's own colours. A window smaller
// than the screen shows the notice the terminal shows, at the top left, with
// the cursor hidden.
//
// FrameWriter keeps the last frame and says which rows of the next one
// differ, so that the platform writes those rows in one call, or none.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/screen_buffer.h"

namespace qv::console {

struct ConsoleCell {
  char16_t ch = u' ';
  uint16_t attr = 7;
  bool operator==(const ConsoleCell&) const = default;
};

// The console attribute that PC attribute `attr` is shown with.
uint16_t console_attribute(uint8_t attr, bool color);
// The console cell that screen cell `cell` is shown as.
ConsoleCell console_cell(const Cell& cell, bool color);

// One frame: the window's cells, row by row, and the cursor on the window.
struct Frame {
  int rows = 0;
  int cols = 0;
  std::vector<ConsoleCell> cells;
  bool cursor_visible = false;
  int cursor_row = 0;
  int cursor_col = 0;
  const ConsoleCell& at(int row, int col) const {
    return cells[static_cast<size_t>(row) * static_cast<size_t>(cols) + static_cast<size_t>(col)];
  }
};

// The rows [first, last] of a frame that must be written.
struct RowSpan {
  int first = 0;
  int last = 0;
  bool operator==(const RowSpan&) const = default;
};

class FrameWriter {
 public:
  // `margin_attr`: the console's colours, for the margin and the notice.
  FrameWriter(bool color, uint16_t margin_attr) : color_(color), margin_attr_(margin_attr) {}

  // Lays out `screen` on a window of `rows` x `cols` cells. Returns the
  // rows that differ from the last frame (all of them after a resize or
  // forget()), nullopt when none do.
  std::optional<RowSpan> render(const ScreenBuffer& screen, int rows, int cols);
  // The frame of the last render().
  const Frame& frame() const { return frame_; }
  // The window's content is unknown: the next frame is written whole.
  void forget() { valid_ = false; }

  bool fits(int screen_rows, int screen_cols) const {
    return frame_.rows >= screen_rows && frame_.cols >= screen_cols;
  }
  int row_offset() const { return row_off_; }
  int col_offset() const { return col_off_; }

 private:
  void lay_out(const ScreenBuffer& screen, Frame& f);
  void lay_out_notice(const ScreenBuffer& screen, Frame& f) const;

  bool color_;
  uint16_t margin_attr_;
  Frame frame_;
  bool valid_ = false;
  int row_off_ = 0;
  int col_off_ = 0;
};

}  // namespace qv::console
