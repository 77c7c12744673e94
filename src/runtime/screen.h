// Screen output services: colour slots, text output at a position, line
// output, the cursor. Everything draws into the screen buffer; present()
// hands it to the platform.
//
// The three colour slots (standard, enhanced, unselected) hold raw attribute
// numbers. Output uses the current attribute, which is the standard colour's
// except while a service selects another slot.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.h"
#include "platform/screen_buffer.h"

namespace qv {

class Screen {
 public:
  explicit Screen(Platform& platform);

  ScreenBuffer& buffer() { return buffer_; }
  const ScreenBuffer& buffer() const { return buffer_; }
  int rows() const { return buffer_.rows(); }
  int cols() const { return buffer_.cols(); }

  uint8_t standard() const { return standard_; }
  uint8_t enhanced() const { return enhanced_; }
  uint8_t unselected() const { return unselected_; }
  void set_standard(uint8_t attr) { standard_ = attr; }
  void set_enhanced(uint8_t attr) { enhanced_ = attr; }
  void set_unselected(uint8_t attr) { unselected_ = attr; }
  uint8_t current_attr() const { return standard_; }

  // SAY: writes `text` at (row, col) in the standard colour and leaves the
  // cursor after it. Cells beyond the screen edge are dropped.
  void say(int row, int col, std::string_view text);
  // "?": moves to the start of the next line (scrolling at the bottom), then
  // writes `text` at the cursor. "??": writes at the cursor without the move.
  void qout(std::string_view text);
  void qqout(std::string_view text);

  // SET CURSOR ON/OFF.
  void set_cursor(bool on) { buffer_.set_cursor_visible(on); }
  bool cursor_on() const { return buffer_.cursor_visible(); }

  // Hands the buffer to the platform.
  void present();

 private:
  void write_at_cursor(std::string_view text);
  void scroll_up();

  Platform& platform_;
  ScreenBuffer buffer_;
  uint8_t standard_ = 7;
  uint8_t enhanced_ = 0x70;
  uint8_t unselected_ = 7;
};

}  // namespace qv
