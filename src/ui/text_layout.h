// The display lines of a text: where the text viewer breaks a text into the
// rows it shows.
//
// A text is bytes. A line ends at CR LF, at a lone CR, at a lone LF, or at a
// soft return (0x8D LF) as other editors leave them. A tab advances to the
// next multiple of the tab width. With word wrap on, a line longer than the
// line length is broken after its last blank that fits (the blank is not
// shown), or, when no blank fits, hard at the line length. A text that ends
// with a line break has an empty last line.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace qv {

struct DisplayLine {
  size_t begin;  // first byte shown
  size_t end;    // one past the last byte shown
  size_t next;   // where the next display line begins (after a break or blank)
  int width;     // display columns of the bytes shown
};

class TextLayout {
 public:
  void build(std::string_view text, int line_length, int tab_width, bool wrap);

  size_t size() const { return lines_.size(); }
  const DisplayLine& operator[](size_t i) const { return lines_[i]; }
  // The display line that holds byte offset `pos` (the last that begins at
  // or before it).
  size_t line_of(size_t pos) const;
  // Display column of byte offset `pos` on line `line`, and the byte offset
  // shown at column `col` (the line's end when the line is shorter).
  int column_of(std::string_view text, size_t line, size_t pos) const;
  size_t offset_at(std::string_view text, size_t line, int col) const;
  int widest() const { return widest_; }
  int tab_width() const { return tab_; }
  // Display width of byte `c` at column `col`.
  int char_width(char c, int col) const { return c == '\t' ? tab_ - col % tab_ : 1; }

 private:
  size_t layout_line(std::string_view text, size_t begin);
  void push(size_t begin, size_t end, size_t next, int width);

  std::vector<DisplayLine> lines_;
  int length_ = 79;
  int tab_ = 4;
  bool wrap_ = true;
  int widest_ = 0;
};

// Length of the line break at `pos` (0 when none).
size_t break_at(std::string_view text, size_t pos);
// Length of the line break that ends just before `pos` (0 when none).
size_t break_before(std::string_view text, size_t pos);

}  // namespace qv
