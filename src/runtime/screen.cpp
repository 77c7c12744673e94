// Screen output services.
#include "runtime/screen.h"

namespace qv {

// Draws text into the buffer, which reaches the platform only through present(). say takes its own
// position and does not wrap, while qout and qqout continue from the cursor, wrapping and
// scrolling.
Screen::Screen(Platform& platform)
    : platform_(platform), buffer_(platform.rows(), platform.cols()) {}

void Screen::say(int row, int col, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i)
    buffer_.put(row, col + static_cast<int>(i), static_cast<uint8_t>(text[i]), current_attr());
  buffer_.set_cursor(row, col + static_cast<int>(text.size()));
}

void Screen::scroll_up() {
  // Goes from the top down, so each row is copied before it is overwritten.
  for (int r = 1; r < rows(); ++r)
    for (int c = 0; c < cols(); ++c) buffer_.at(r - 1, c) = buffer_.at(r, c);
  for (int c = 0; c < cols(); ++c) buffer_.at(rows() - 1, c) = Cell{' ', current_attr()};
}

void Screen::write_at_cursor(std::string_view text) {
  int row = buffer_.cursor_row();
  int col = buffer_.cursor_col();
  for (unsigned char ch : text) {
    // Wraps only when another character follows: on 80 columns, 80 characters from column 0 stay
    // on their row and the 81st moves down.
    if (col >= cols()) {
      col = 0;
      if (++row >= rows()) {
        scroll_up();
        row = rows() - 1;
      }
    }
    buffer_.put(row, col++, ch, current_attr());
  }
  buffer_.set_cursor(row, col);
}

void Screen::qout(std::string_view text) {
  int row = buffer_.cursor_row() + 1;
  if (row >= rows()) {
    scroll_up();
    row = rows() - 1;
  }
  buffer_.set_cursor(row, 0);
  write_at_cursor(text);
}

void Screen::qqout(std::string_view text) { write_at_cursor(text); }

void Screen::present() { platform_.present(buffer_); }

}  // namespace qv
