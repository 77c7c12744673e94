// The terminal renderer: turns a screen buffer into the bytes that make a
// VT-compatible terminal show it.
//
// The renderer keeps a front buffer of what the terminal shows and, for each
// frame, writes only the cells that differ from it, in row order. It tracks
// the terminal's cursor and pen (colours) so that it skips a cursor move when
// the next changed cell follows the last one written, sends SGR only where
// the pen changes, and picks the cheapest of the possible cursor moves. The
// screen stands in the middle of a larger terminal (row offset
// (rows - 25) / 2, column offset (columns - 80) / 2, rounded down, found again
// after every resize); the margin around it is cleared once, in the
// terminal's default colours, and never written again. A terminal smaller
// than the screen gets a one-line notice instead, and a full redraw once it
// is large enough. Positions are 0-based: screen rows and columns where a
// screen buffer is read, terminal rows and columns for the cursor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen_buffer.h"
#include "platform/terminal/glyphs.h"

namespace qv::term {

// How the terminal draws: set once for the run.
struct RenderStyle {
  Charset charset = Charset::kUtf8;
  // Colour: the 16 PC colours as SGR 30-37/90-97 and 40-47/100-107. Without
  // colour, attributes become renditions: a foreground equal to its
  // background is drawn as blanks, a bright foreground is bold, a light
  // background (white, or any bright one) is reverse video.
  bool color = true;
};

class Renderer {
 public:
  Renderer(RenderStyle style, int term_rows, int term_cols);

  // The terminal's size changed: the next frame is drawn in full.
  void resize(int term_rows, int term_cols);
  // The terminal's content is unknown (after a stop, a shell-out): the next
  // frame is drawn in full.
  void invalidate();

  // Appends to `out` what makes the terminal show `screen`; nothing when the
  // terminal already shows it.
  void render(const ScreenBuffer& screen, std::string& out);

  bool fits(const ScreenBuffer& screen) const { return fits(screen.rows(), screen.cols()); }
  bool fits(int rows, int cols) const { return term_rows_ >= rows && term_cols_ >= cols; }
  int term_rows() const { return term_rows_; }
  int term_cols() const { return term_cols_; }
  // Where the screen's top left stands on the terminal (after a frame).
  int row_offset() const { return row_off_; }
  int col_offset() const { return col_off_; }

  // What leaves the terminal for the shell: plain pen, the ASCII set, and
  // the cursor on a fresh line below what was drawn (empty when nothing was).
  std::string farewell() const;

  // The notice shown on a terminal too small for a screen of rows x cols.
  static std::string notice_text(int rows, int cols);

 private:
  // The pen as SGR sees it: colour codes, or mono flags.
  struct Pen {
    uint8_t fg = 0xFF;  // 0xFF: the terminal's default (after SGR 0)
    uint8_t bg = 0xFF;
    bool operator==(const Pen&) const = default;
  };
  Pen pen_for(uint8_t attr) const;
  // The pen after SGR 0.
  Pen reset_pen() const { return style_.color ? Pen{} : Pen{0, 0}; }
  void set_pen(const Pen& pen, std::string& out);
  void set_graphics(bool on, std::string& out);

  void render_notice(const ScreenBuffer& screen, std::string& out);
  void centre(const ScreenBuffer& screen);
  const Glyph& glyph_for(const Cell& cell) const;
  void begin_full_frame(const ScreenBuffer& screen, std::string& out);
  bool row_unchanged(const ScreenBuffer& screen, int r) const;
  void draw_changes(const ScreenBuffer& screen, std::string& out);
  void place_cursor(const ScreenBuffer& screen, std::string& out);
  void show_cursor(bool on, std::string& out);

  // Writes cell (row, col) of `screen` at the cursor. Here and in
  // move_for_write and rewrite_cost, (row, col) is a cell of the screen.
  void put_cell(const ScreenBuffer& screen, int row, int col, std::string& out);
  // Moves the cursor to (row, col) before writing there: by rewriting the
  // unchanged cells in between when that is cheaper than a move.
  void move_for_write(const ScreenBuffer& screen, int row, int col, std::string& out);
  // The cost in bytes of rewriting cells [from, to) of `row` as they stand, or
  // -1 when that would need a pen or set change.
  int rewrite_cost(const ScreenBuffer& screen, int row, int from, int to) const;
  // The cheapest bytes that move the cursor from where it is to terminal
  // cell (row, col).
  std::string cheapest_move(int row, int col) const;
  void note_cursor(int row, int col);

  RenderStyle style_;
  GlyphTable glyphs_;
  int term_rows_;
  int term_cols_;
  int row_off_ = 0;  // the screen's top left on the terminal
  int col_off_ = 0;

  std::vector<Cell> front_;  // what the terminal shows, when `front_valid_`
  int front_cols_ = 0;
  bool front_valid_ = false;
  bool notice_shown_ = false;
  bool drawn_ = false;  // a frame stands on the terminal
  int drawn_rows_ = 0;

  // The terminal's cursor: unknown (-1), or a cell; `wrap_pending_` when the
  // last write filled the last column and the terminal waits to wrap.
  int cur_row_ = -1;
  int cur_col_ = -1;
  bool wrap_pending_ = false;
  int cursor_shown_ = -1;  // -1 unknown, 0 hidden, 1 shown
  Pen pen_;
  bool graphics_ = false;  // the DEC special-graphics set is selected
};

}  // namespace qv::term
