// The terminal renderer: front buffer, diffed frames, pen and cursor moves.
#include "platform/terminal/render.h"

#include <array>
#include <cstring>
#include <type_traits>

namespace qv::term {
namespace {

// PC colour numbers (blue = 1, red = 4) to ANSI colour numbers (red = 1, blue = 4).
constexpr std::array<uint8_t, 8> kAnsiColor = {0, 4, 2, 6, 1, 5, 3, 7};

// Mono pen flags.
constexpr uint8_t kBold = 1;
constexpr uint8_t kReverse = 4;

// An attribute's foreground and background as colour numbers 0-15 (bit 7 is
// a bright background).
int foreground(uint8_t attr) { return attr & 0x0F; }
int background(uint8_t attr) { return ((attr >> 4) & 0x07) | ((attr & 0x80) ? 8 : 0); }

// Where cell (row, col) of a screen `cols` wide lies in the front buffer.
size_t cell_index(int row, int col, int cols) {
  return static_cast<size_t>(row) * static_cast<size_t>(cols) + static_cast<size_t>(col);
}

void append_number(std::string& out, int n) {
  char buf[12];
  int len = 0;
  do {
    buf[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (len > 0) out.push_back(buf[--len]);
}

// CSI n <final>, with the count left out when it is 1.
std::string csi_count(int n, char final) {
  std::string s = "\x1b[";
  if (n != 1) append_number(s, n);
  s.push_back(final);
  return s;
}

// CUP to a 0-based (row, col), in its shortest spelling.
std::string cursor_position(int row, int col) {
  std::string s = "\x1b[";
  if (row != 0 || col != 0) append_number(s, row + 1);
  if (col != 0) {
    s.push_back(';');
    append_number(s, col + 1);
  }
  s.push_back('H');
  return s;
}

const std::string& shorter(const std::string& a, const std::string& b) {
  return b.size() < a.size() ? b : a;
}

// Moves within a row. From column 0 on, every form is safe; `from` is a known
// column without a pending wrap.
std::string horizontal_move(int from, int to) {
  if (to == from) return "";
  if (to == 0) return "\r";
  if (to > from) return csi_count(to - from, 'C');
  const int n = from - to;
  std::string back = csi_count(n, 'D');
  if (n <= 3) back = shorter(back, std::string(static_cast<size_t>(n), '\b'));
  std::string via_start = "\r";
  via_start += csi_count(to, 'C');
  return shorter(back, via_start);
}

// Moves between rows, keeping the column. A line feed keeps the column only
// when that is 0 (a terminal in newline mode also returns the carriage), so
// it is used only from column 0. Reverse index is never at the top margin
// here, since the move goes up from a lower row.
std::string vertical_move(int from, int to, bool at_column_0) {
  if (to == from) return "";
  if (to < from) return to == from - 1 ? std::string("\x1bM") : csi_count(from - to, 'A');
  const int n = to - from;
  std::string down = csi_count(n, 'B');
  if (at_column_0 && n <= 3) down = shorter(down, std::string(static_cast<size_t>(n), '\n'));
  return down;
}

}  // namespace

Renderer::Renderer(RenderStyle style, int term_rows, int term_cols)
    : style_(style), glyphs_(style.charset), term_rows_(term_rows), term_cols_(term_cols) {
  pen_ = reset_pen();
  invalidate();
}

void Renderer::resize(int term_rows, int term_cols) {
  term_rows_ = term_rows;
  term_cols_ = term_cols;
  invalidate();
}

void Renderer::invalidate() {
  front_valid_ = false;
  notice_shown_ = false;
  cur_row_ = cur_col_ = -1;
  wrap_pending_ = false;
  cursor_shown_ = -1;
}

std::string Renderer::notice_text(int rows, int cols) {
  std::string s = "Please enlarge the terminal to ";
  append_number(s, cols);
  s += " x ";
  append_number(s, rows);
  return s;
}

void Renderer::render(const ScreenBuffer& screen, std::string& out) {
  if (!fits(screen)) {
    render_notice(screen, out);
    return;
  }
  centre(screen);
  const bool full =
      !front_valid_ || front_cols_ != screen.cols() || front_.size() != screen.cells().size();
  if (full) begin_full_frame(screen, out);
  draw_changes(screen, out);
  if (full) front_valid_ = true;
  place_cursor(screen, out);
  // Leave G0 as ASCII between frames, so that anything else written to the
  // terminal reads as text.
  set_graphics(false, out);
}

void Renderer::render_notice(const ScreenBuffer& screen, std::string& out) {
  if (notice_shown_) return;
  out += "\x1b[0m\x1b(B\x1b[?25l\x1b[H\x1b[2J";
  out += notice_text(screen.rows(), screen.cols());
  notice_shown_ = true;
  front_valid_ = false;
  drawn_ = false;
  pen_ = reset_pen();
  graphics_ = false;
  cursor_shown_ = 0;
  cur_row_ = cur_col_ = -1;  // the notice may have wrapped on a narrow terminal
  wrap_pending_ = false;
}

// The screen stands in the middle of a larger terminal; a new place means a
// full frame.
void Renderer::centre(const ScreenBuffer& screen) {
  const int row_off = (term_rows_ - screen.rows()) / 2;
  const int col_off = (term_cols_ - screen.cols()) / 2;
  if (row_off == row_off_ && col_off == col_off_) return;
  row_off_ = row_off;
  col_off_ = col_off;
  front_valid_ = false;
}

// Clears the whole terminal with the default colours, so that the margin
// of a larger terminal around the screen is blank, and forgets the front
// buffer. Frames that follow write only the screen's cells, so the margin
// stays as it is.
void Renderer::begin_full_frame(const ScreenBuffer& screen, std::string& out) {
  out += "\x1b[0m\x1b(B\x1b[?25l\x1b[H\x1b[2J";
  pen_ = reset_pen();
  graphics_ = false;
  cursor_shown_ = 0;
  cur_row_ = cur_col_ = 0;
  wrap_pending_ = false;
  notice_shown_ = false;
  front_.assign(screen.cells().size(), Cell{});
  front_cols_ = screen.cols();
  drawn_ = true;
  drawn_rows_ = screen.rows();
}

// Whether row `r` of `screen` is what the terminal shows already. A whole
// row compared at once keeps the common case, a frame in which only a few
// rows changed, from testing every cell one by one.
bool Renderer::row_unchanged(const ScreenBuffer& screen, int r) const {
  static_assert(std::has_unique_object_representations_v<Cell>);
  const size_t cols = static_cast<size_t>(screen.cols());
  return std::memcmp(&front_[static_cast<size_t>(r) * cols], &screen.at(r, 0),
                     cols * sizeof(Cell)) == 0;
}

void Renderer::draw_changes(const ScreenBuffer& screen, std::string& out) {
  const bool all = !front_valid_;
  const int cols = screen.cols();
  for (int r = 0; r < screen.rows(); ++r) {
    if (!all && row_unchanged(screen, r)) continue;
    for (int c = 0; c < cols; ++c) {
      const size_t i = cell_index(r, c, cols);
      const Cell& want = screen.at(r, c);
      if (!all && front_[i] == want) continue;
      move_for_write(screen, r, c, out);
      put_cell(screen, r, c, out);
      front_[i] = want;
    }
  }
}

void Renderer::place_cursor(const ScreenBuffer& screen, std::string& out) {
  if (!screen.cursor_visible()) {
    show_cursor(false, out);
    return;
  }
  const int r = screen.cursor_row() + row_off_;
  const int c = screen.cursor_col() + col_off_;
  if (wrap_pending_ || cur_row_ != r || cur_col_ != c) {
    out += cheapest_move(r, c);
    note_cursor(r, c);
  }
  show_cursor(true, out);
}

void Renderer::show_cursor(bool on, std::string& out) {
  if (cursor_shown_ == static_cast<int>(on)) return;
  out += on ? "\x1b[?25h" : "\x1b[?25l";
  cursor_shown_ = on;
}

const Glyph& Renderer::glyph_for(const Cell& cell) const {
  // Without colour, text in its own background colour is blanks, as it
  // looks on a colour screen (a hidden entry, black on black).
  if (!style_.color && foreground(cell.attr) == background(cell.attr)) return glyphs_[' '];
  return glyphs_[cell.ch];
}

void Renderer::put_cell(const ScreenBuffer& screen, int row, int col, std::string& out) {
  const Cell& cell = screen.at(row, col);
  const Glyph& g = glyph_for(cell);
  set_pen(pen_for(cell.attr), out);
  set_graphics(g.graphics, out);
  out.append(g.text());
  const int term_row = row + row_off_;
  const int term_col = col + col_off_;
  if (term_col + 1 >= term_cols_) {
    cur_row_ = term_row;
    cur_col_ = term_cols_ - 1;
    wrap_pending_ = true;
  } else {
    note_cursor(term_row, term_col + 1);
  }
}

void Renderer::move_for_write(const ScreenBuffer& screen, int row, int col, std::string& out) {
  const int term_row = row + row_off_;
  const int term_col = col + col_off_;
  if (!wrap_pending_ && cur_row_ == term_row && cur_col_ == term_col) return;
  std::string move = cheapest_move(term_row, term_col);
  // The cells between the cursor and the target, when both are on this row
  // of the screen, may be cheaper to write again than to move over.
  const int from = cur_col_ - col_off_;
  if (!wrap_pending_ && cur_row_ == term_row && from >= 0 && from < col) {
    const int cost = rewrite_cost(screen, row, from, col);
    if (cost >= 0 && static_cast<size_t>(cost) <= move.size()) {
      for (int c = from; c < col; ++c) put_cell(screen, row, c, out);
      return;
    }
  }
  out += move;
  note_cursor(term_row, term_col);
}

int Renderer::rewrite_cost(const ScreenBuffer& screen, int row, int from, int to) const {
  // Only cells the terminal already shows as they are can be rewritten.
  if (!front_valid_) return -1;
  int cost = 0;
  for (int c = from; c < to; ++c) {
    const Cell& cell = screen.at(row, c);
    const Glyph& g = glyph_for(cell);
    if (front_[cell_index(row, c, screen.cols())] != cell) return -1;
    if (pen_for(cell.attr) != pen_ || g.graphics != graphics_) return -1;
    cost += g.length;
    if (cost > 12) return -1;  // longer than any cursor move
  }
  return cost;
}

std::string Renderer::cheapest_move(int row, int col) const {
  std::string best = cursor_position(row, col);
  if (cur_row_ < 0) return best;
  // From column 0 (after a carriage return) every move is safe, also when
  // the terminal waits to wrap.
  std::string via_cr = "\r";
  via_cr += vertical_move(cur_row_, row, true);
  if (col != 0) via_cr += csi_count(col, 'C');
  best = shorter(best, via_cr);
  if (!wrap_pending_) {
    std::string direct =
        vertical_move(cur_row_, row, cur_col_ == 0) + horizontal_move(cur_col_, col);
    best = shorter(best, direct);
  }
  return best;
}

void Renderer::note_cursor(int row, int col) {
  cur_row_ = row;
  cur_col_ = col;
  wrap_pending_ = false;
}

Renderer::Pen Renderer::pen_for(uint8_t attr) const {
  const size_t fg = attr & 0x07u;
  const size_t bg = (attr >> 4) & 0x07u;
  if (style_.color) {
    Pen p;
    p.fg = static_cast<uint8_t>(((attr & 0x08) ? 90 : 30) + kAnsiColor[fg]);
    // Bit 7 is a bright background, as with blinking switched off on the PC.
    p.bg = static_cast<uint8_t>(((attr & 0x80) ? 100 : 40) + kAnsiColor[bg]);
    return p;
  }
  // Without colour: a bright foreground is bold, a light background (white
  // or any bright one) is reverse video, all else plain. Blanks in their
  // own colour (glyph_for) need no bold.
  const int fore = foreground(attr);
  const int back = background(attr);
  uint8_t flags = 0;
  if ((fore & 8) && fore != back) flags |= kBold;
  if (back == 7 || (back & 8)) flags |= kReverse;
  return Pen{flags, 0};
}

void Renderer::set_pen(const Pen& pen, std::string& out) {
  if (pen == pen_) return;
  out += "\x1b[";
  if (style_.color) {
    const bool fg = pen.fg != pen_.fg;
    const bool bg = pen.bg != pen_.bg;
    if (fg) append_number(out, pen.fg);
    if (fg && bg) out.push_back(';');
    if (bg) append_number(out, pen.bg);
  } else {
    out.push_back('0');
    if (pen.fg & kBold) out += ";1";
    if (pen.fg & kReverse) out += ";7";
  }
  out.push_back('m');
  pen_ = pen;
}

void Renderer::set_graphics(bool on, std::string& out) {
  if (graphics_ == on) return;
  out += on ? "\x1b(0" : "\x1b(B";
  graphics_ = on;
}

std::string Renderer::farewell() const {
  std::string s = "\x1b[0m\x1b(B\x1b[?25h";
  if (drawn_ && !notice_shown_) {
    const int below = row_off_ + drawn_rows_;
    const int last = (below < term_rows_ ? below : term_rows_) - 1;
    s += cursor_position(last, 0);
    s += "\r\n";
  } else if (notice_shown_) {
    s += "\r\n";
  }
  return s;
}

}  // namespace qv::term
