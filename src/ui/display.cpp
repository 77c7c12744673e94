// Screen output services.
#include "ui/display.h"

#include <algorithm>

#include "runtime/failure.h"

namespace qv {

// Draws by changing cells of a buffer sized from the platform at construction; the platform sees
// the result only when present() or present_step() hands the buffer over. Two pieces of state link
// the calls: the current attribute, which output without an explicit colour uses, and the buffer's
// cursor, which say() leaves behind its text and line output continues from. The rectangle
// services first turn their coordinates into a Rect on the screen, stop if it is empty, and then
// write cells directly.
Display::Display(Platform& platform)
    : platform_(platform), buffer_(platform.rows(), platform.cols()) {}

uint8_t Display::slot(ColorSlot s) const {
  switch (s) {
    case ColorSlot::kEnhanced: return enhanced_;
    case ColorSlot::kUnselected: return unselected_;
    case ColorSlot::kStandard: break;
  }
  return standard_;
}

void Display::set_standard(uint8_t attr) {
  standard_ = attr;
  current_ = standard_;
}

void Display::set_enhanced(uint8_t attr) {
  enhanced_ = attr;
  current_ = standard_;
}

void Display::set_unselected(uint8_t attr) {
  unselected_ = attr;
  current_ = standard_;
}

void Display::say(int row, int col, std::string_view text) { say(row, col, text, current_); }

void Display::say(int row, int col, std::string_view text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i) {
    // Computed in 64 bits so that a large column plus a long text cannot overflow. A negative
    // column drops the leading characters: "abcd" at column -2 shows "c" in column 0 and "d" in
    // column 1.
    const int64_t c = static_cast<int64_t>(col) + static_cast<int64_t>(i);
    if (c >= cols()) break;
    if (c >= 0) buffer_.put(row, static_cast<int>(c), static_cast<uint8_t>(text[i]), attr);
  }
  // The cursor follows the full text length, not the part that was drawn: on 80 columns, "abcd" at
  // column 78 ends at 82, so the cursor goes to column 79.
  const int64_t end = static_cast<int64_t>(col) + static_cast<int64_t>(text.size());
  buffer_.set_cursor(row, static_cast<int>(std::clamp<int64_t>(end, 0, cols() - 1)));
}

void Display::scroll_up() {
  // Copies from the top down, so each row is read before it is overwritten. The cursor is left
  // alone; callers set their own row afterwards.
  for (int r = 1; r < rows(); ++r)
    for (int c = 0; c < cols(); ++c) buffer_.at(r - 1, c) = buffer_.at(r, c);
  for (int c = 0; c < cols(); ++c) buffer_.at(rows() - 1, c) = Cell{' ', current_};
}

void Display::write_at_cursor(std::string_view text) {
  int row = buffer_.cursor_row();
  int col = buffer_.cursor_col();
  for (const char ch : text) {
    // Tested before a character is written, so text that ends exactly in the last column neither
    // starts a new row nor scrolls.
    if (col >= cols()) {
      col = 0;
      if (++row >= rows()) {
        scroll_up();
        row = rows() - 1;
      }
    }
    buffer_.put(row, col++, static_cast<uint8_t>(ch), current_);
  }
  buffer_.set_cursor(row, col);
}

void Display::qout(std::string_view text) {
  int row = buffer_.cursor_row() + 1;
  if (row >= rows()) {
    scroll_up();
    row = rows() - 1;
  }
  buffer_.set_cursor(row, 0);
  write_at_cursor(text);
}

void Display::qqout(std::string_view text) { write_at_cursor(text); }

// Does no limiting of its own: callers pass a rectangle already on the screen.
void Display::fill(const Rect& r, uint8_t ch, uint8_t attr) {
  for (int row = r.top; row <= r.bottom; ++row)
    for (int col = r.left; col <= r.right; ++col) buffer_.at(row, col) = Cell{ch, attr};
}

void Display::setattr(int top, int left, int bottom, int right, uint8_t attr, uint8_t fill_ch) {
  // Unsigned limiting: a negative coordinate is a huge number, so it becomes
  // the last row or column.
  auto limit = [](int v, int last) {
    return static_cast<int>(
        std::min<unsigned>(static_cast<unsigned>(v), static_cast<unsigned>(last)));
  };
  const Rect r{limit(top, last_row()), limit(left, last_col()), limit(bottom, last_row()),
               limit(right, last_col())};
  // Limiting can turn a rectangle inside out: on 80 columns, left -1 and right 10 become 79 and
  // 10, so nothing is recoloured.
  if (r.empty()) return;
  for (int row = r.top; row <= r.bottom; ++row)
    for (int col = r.left; col <= r.right; ++col) {
      Cell& cell = buffer_.at(row, col);
      cell.attr = attr;
      if (fill_ch != 0) cell.ch = fill_ch;
    }
}

void Display::cls(uint8_t attr, uint8_t fill_ch) {
  fill(Rect{0, 0, last_row(), last_col()}, fill_ch, attr);
}

// Bottom and right are limited only from above, so a box wholly above or left of the screen stays
// empty: rows -5 to -3 give top 0, bottom -3. One wholly below collapses onto the last row
// instead.
Display::Rect Display::clamp_box(int top, int left, int bottom, int right) const {
  return Rect{std::clamp(top, 0, last_row()), std::clamp(left, 0, last_col()),
              std::min(bottom, last_row()), std::min(right, last_col())};
}

void Display::box(int top, int left, int bottom, int right, std::string_view border) {
  const Rect r = clamp_box(top, left, bottom, right);
  if (r.empty()) return;
  auto part = [&](size_t i) {
    return i < border.size() ? static_cast<uint8_t>(border[i]) : static_cast<uint8_t>(' ');
  };
  const uint8_t a = current_;
  // A one-row box is its top side alone, across the full width.
  if (r.bottom == r.top) {
    for (int c = r.left; c <= r.right; ++c) buffer_.at(r.top, c) = Cell{part(1), a};
    // Going on would draw the bottom side and its corners over the top ones, as both are the same
    // row.
    return;
  }
  // Top side; the corners go on last so that a one-column box keeps them.
  for (int c = r.left + 1; c < r.right; ++c) buffer_.at(r.top, c) = Cell{part(1), a};
  buffer_.at(r.top, r.left) = Cell{part(0), a};
  buffer_.at(r.top, r.right) = Cell{part(2), a};
  for (int row = r.top + 1; row < r.bottom; ++row) {
    buffer_.at(row, r.left) = Cell{part(7), a};
    buffer_.at(row, r.right) = Cell{part(3), a};
  }
  for (int c = r.left + 1; c < r.right; ++c) buffer_.at(r.bottom, c) = Cell{part(5), a};
  buffer_.at(r.bottom, r.left) = Cell{part(6), a};
  buffer_.at(r.bottom, r.right) = Cell{part(4), a};
  // The inside is filled only when a ninth character is given and at least one inner cell exists;
  // otherwise what was there stays.
  if (border.size() >= 9 && r.bottom - r.top >= 2 && r.right - r.left >= 2)
    fill(Rect{r.top + 1, r.left + 1, r.bottom - 1, r.right - 1}, part(8), a);
}

void Display::clear_region(int top, int left, int bottom, int right) {
  const Rect r = clamp_box(top, left, bottom, right);
  if (!r.empty()) fill(r, ' ', standard_);
}

void Display::restore(const Value& image) {
  // Checked before the buffer is touched, so a failed restore leaves the screen as it was.
  if (!image.is_char())
    throw Failure(FailureKind::kTypeMismatch, "RESTORE SCREEN", {image}).without_value();
  buffer_.restore(image.chr());
}

void Display::present_step() { platform_.present_step(buffer_); }

void Display::present() { platform_.present(buffer_); }

}  // namespace qv
