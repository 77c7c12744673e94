// Screen buffers as console frames: attributes, glyphs, centring, the notice.
#include "platform/console/console_frame.h"

#include <string>

#include "platform/cp437.h"
#include "platform/terminal/render.h"

namespace qv::console {
namespace {

int foreground(uint8_t attr) { return attr & 0x0F; }
int background(uint8_t attr) { return ((attr >> 4) & 0x07) | ((attr & 0x80) ? 8 : 0); }

constexpr uint16_t kPlain = 0x07;
constexpr uint16_t kBright = 0x0F;
constexpr uint16_t kReverse = 0x70;

}  // namespace

uint16_t console_attribute(uint8_t attr, bool color) {
  if (color) return attr;
  const int fore = foreground(attr);
  const int back = background(attr);
  if (back == 7 || (back & 8)) return kReverse;
  if ((fore & 8) && fore != back) return kBright;
  return kPlain;
}

ConsoleCell console_cell(const Cell& cell, bool color) {
  ConsoleCell c;
  c.attr = console_attribute(cell.attr, color);
  // Without colour, text in its own background colour is blanks, as it
  // looks on a colour screen (a hidden entry, black on black).
  const bool hidden = !color && foreground(cell.attr) == background(cell.attr);
  // Every CP437 glyph lies in the Basic Multilingual Plane.
  c.ch = hidden ? u' ' : static_cast<char16_t>(cp437::to_unicode(cell.ch));
  return c;
}

std::optional<RowSpan> FrameWriter::render(const ScreenBuffer& screen, int rows, int cols) {
  Frame next;
  next.rows = rows < 0 ? 0 : rows;
  next.cols = cols < 0 ? 0 : cols;
  next.cells.assign(static_cast<size_t>(next.rows) * static_cast<size_t>(next.cols),
                    ConsoleCell{u' ', margin_attr_});
  if (next.rows >= screen.rows() && next.cols >= screen.cols())
    lay_out(screen, next);
  else
    lay_out_notice(screen, next);

  const bool whole = !valid_ || next.rows != frame_.rows || next.cols != frame_.cols;
  std::optional<RowSpan> span;
  for (int r = 0; r < next.rows; ++r) {
    bool differs = whole;
    for (int c = 0; !differs && c < next.cols; ++c) differs = next.at(r, c) != frame_.at(r, c);
    if (!differs) continue;
    if (!span) span = RowSpan{r, r};
    span->last = r;
  }
  frame_ = std::move(next);
  valid_ = true;
  return span;
}

void FrameWriter::lay_out(const ScreenBuffer& screen, Frame& f) {
  row_off_ = (f.rows - screen.rows()) / 2;
  col_off_ = (f.cols - screen.cols()) / 2;
  for (int r = 0; r < screen.rows(); ++r) {
    const auto cells = screen.row_cells(r);
    const size_t start = static_cast<size_t>(r + row_off_) * static_cast<size_t>(f.cols) +
                         static_cast<size_t>(col_off_);
    for (size_t c = 0; c < cells.size(); ++c) f.cells[start + c] = console_cell(cells[c], color_);
  }
  f.cursor_visible = screen.cursor_visible();
  f.cursor_row = screen.cursor_row() + row_off_;
  f.cursor_col = screen.cursor_col() + col_off_;
}

void FrameWriter::lay_out_notice(const ScreenBuffer& screen, Frame& f) const {
  const std::string text = term::Renderer::notice_text(screen.rows(), screen.cols());
  // The notice runs on over the rows below on a very narrow window.
  for (size_t i = 0; i < text.size() && i < f.cells.size(); ++i)
    f.cells[i] = ConsoleCell{static_cast<char16_t>(text[i]), margin_attr_};
  f.cursor_visible = false;
}

}  // namespace qv::console
