// Screen output services: colour slots, text output at a position, line
// output, boxes and borders, recolouring and clearing, whole-screen images,
// the cursor. Everything draws into the screen buffer; present() hands it to
// the platform.
//
// The three colour slots (standard, enhanced, unselected) hold raw attribute
// numbers. Output uses the current attribute, which is the standard colour's
// except while a service selects another slot. Every service takes screen
// coordinates (row 0 at the top, column 0 at the left) and clamps them to
// the screen by the rule it states; nothing is ever written off the screen.
//
// The buffer is read-only to everything outside: the list picker, the text
// viewer, the entry fields and the clock write their cells with put_cells(),
// which clips at the screen's edges, so a cell off the screen has one
// suspect.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/screen_buffer.h"
#include "runtime/value.h"

namespace qv {

enum class ColorSlot { kStandard, kEnhanced, kUnselected };

// Border strings: top-left, top, top-right, right, bottom-right, bottom,
// bottom-left, left, and an optional ninth fill character.
inline constexpr std::string_view kSingleBorder = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3";
inline constexpr std::string_view kDoubleBorder = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";

class Display {
 public:
  explicit Display(Platform& platform);

  const ScreenBuffer& buffer() const { return buffer_; }
  int rows() const { return buffer_.rows(); }
  int cols() const { return buffer_.cols(); }
  int last_row() const { return rows() - 1; }
  int last_col() const { return cols() - 1; }
  // ISCOLOR(): whether the display shows colours.
  bool is_color() const { return platform_.is_color(); }

  // --- Colour slots ---
  uint8_t standard() const { return standard_; }
  uint8_t enhanced() const { return enhanced_; }
  uint8_t unselected() const { return unselected_; }
  uint8_t slot(ColorSlot s) const;
  // Each setter changes its slot; the current attribute is the standard
  // colour's afterwards, whichever slot was set.
  void set_standard(uint8_t attr);
  void set_enhanced(uint8_t attr);
  void set_unselected(uint8_t attr);
  // The attribute that output uses now.
  uint8_t current_attr() const { return current_; }
  // Makes a slot's attribute the current one (the services that draw in the
  // enhanced or unselected colour select it and then the standard again).
  void select(ColorSlot s) { current_ = slot(s); }

  // BLINKBIT: true makes bit 7 blink, false gives a bright background.
  void set_blink(bool on) { buffer_.set_bright_background(!on); }
  bool blink() const { return !buffer_.bright_background(); }

  // --- Text output ---
  // SAY: writes `text` at (row, col) in the current colour and leaves the
  // cursor after it. Cells beyond the screen edge are dropped.
  void say(int row, int col, std::string_view text);
  void say(int row, int col, std::string_view text, uint8_t attr);
  // Writes a run of cells from (row, col) to the right, clipped at the
  // screen's edges; unlike SAY the cursor stays where it is.
  void put_cells(int row, int col, std::string_view text, uint8_t attr) {
    buffer_.put_cells(row, col, text, attr);
  }
  void put_cells(int row, int col, std::span<const Cell> cells) {
    buffer_.put_cells(row, col, cells);
  }
  // "?": moves to the start of the next line (scrolling at the bottom), then
  // writes `text` at the cursor. "??": writes at the cursor without the move.
  void qout(std::string_view text);
  void qqout(std::string_view text);

  // --- Rectangles ---
  // SETATTR: recolours rows top..bottom, columns left..right; with a fill
  // character other than 0 the cells receive it too. Coordinates are taken
  // as unsigned numbers and limited to the last row/column, so a negative
  // one becomes the last row or column. An empty rectangle changes nothing.
  void setattr(int top, int left, int bottom, int right, uint8_t attr, uint8_t fill = 0);
  // CLS: every cell gets `fill` in `attr`; the cursor does not move.
  void cls(uint8_t attr, uint8_t fill = ' ');
  // Box with a border string (8 border characters, an optional 9th fill; a
  // shorter string is padded with blanks). Coordinates are clamped: top and
  // left below 0 become 0, any coordinate beyond the screen the last row or
  // column. Bottom above top or right left of left draws nothing; a one-row
  // rectangle shows only its top side. Drawn in the current colour.
  void box(int top, int left, int bottom, int right, std::string_view border);
  void single_border(int top, int left, int bottom, int right) {
    box(top, left, bottom, right, kSingleBorder);
  }
  void double_border(int top, int left, int bottom, int right) {
    box(top, left, bottom, right, kDoubleBorder);
  }
  // Fills the region with blanks in the standard colour (clamped as box()).
  void clear_region(int top, int left, int bottom, int right);

  // --- Whole-screen images ---
  // The whole screen as 2 x rows x columns bytes (character, attribute, row
  // by row).
  std::string image() const { return buffer_.image(); }
  // RESTORE SCREEN FROM value: a character value is put back (a shorter one
  // fills as many cells as it holds); any other kind throws a type mismatch
  // of an operation without value.
  void restore(const Value& image);
  void restore(const std::string& image) { buffer_.restore(image); }

  // --- Cursor ---
  // SET CURSOR ON/OFF.
  void set_cursor(bool on) { buffer_.set_cursor_visible(on); }
  bool cursor_on() const { return buffer_.cursor_visible(); }
  // Moves the text cursor (clamped to the screen).
  void move_cursor(int row, int col) { buffer_.set_cursor(row, col); }

  // Hands the buffer to the platform.
  void present();
  // Hands it over as one step of an animation drawn without a pause
  // (Platform::present_step).
  void present_step();

 private:
  struct Rect {
    int top, left, bottom, right;
    bool empty() const { return bottom < top || right < left; }
  };
  Rect clamp_box(int top, int left, int bottom, int right) const;
  void fill(const Rect& r, uint8_t ch, uint8_t attr);
  void write_at_cursor(std::string_view text);
  void scroll_up();

  Platform& platform_;
  ScreenBuffer buffer_;
  uint8_t standard_ = 7;
  uint8_t enhanced_ = 0x70;
  uint8_t unselected_ = 7;
  uint8_t current_ = 7;
};

}  // namespace qv
