// The display lines of a text.
#include "ui/text_layout.h"

#include <algorithm>
#include <string>

namespace qv {

// Splits a text into display lines and converts between byte offsets and display columns. build
// calls layout_line once per logical line, and each call returns the offset where the next one
// starts. The lookups read only the stored offsets, so build has to run first and they must be
// given the same text it was built from.
size_t break_at(std::string_view t, size_t pos) {
  if (pos >= t.size()) return 0;
  const char c = t[pos];
  const bool lf_follows = pos + 1 < t.size() && t[pos + 1] == '\n';
  if (c == '\r') return lf_follows ? 2 : 1;
  if (c == '\n') return 1;
  if (c == '\x8D' && lf_follows) return 2;
  return 0;
}

size_t break_before(std::string_view t, size_t pos) {
  if (pos == 0 || pos > t.size()) return 0;
  if (pos >= 2 && t[pos - 1] == '\n' && (t[pos - 2] == '\r' || t[pos - 2] == '\x8D')) return 2;
  return (t[pos - 1] == '\n' || t[pos - 1] == '\r') ? 1 : 0;
}

void TextLayout::push(size_t begin, size_t end, size_t next, int width) {
  lines_.push_back(DisplayLine{begin, end, next, width});
  widest_ = std::max(widest_, width);
}

// Lays out one logical line from `begin`; returns where the next one begins.
size_t TextLayout::layout_line(std::string_view t, size_t begin) {
  size_t line_begin = begin;
  size_t last_blank = std::string::npos;
  int blank_col = 0;
  int col = 0;
  size_t i = begin;
  while (i < t.size()) {
    // Tested before the width, so a line exactly length_ columns wide that ends in a break adds no
    // empty line after it.
    if (size_t brk = break_at(t, i)) {
      push(line_begin, i, i + brk, col);
      return i + brk;
    }
    const char c = t[i];
    const bool blank = c == ' ' || c == '\t';
    const int w = char_width(c, col);
    if (wrap_ && col + w > length_) {
      if (blank) {  // the blank that does not fit ends the line unseen
        push(line_begin, i, i + 1, col);
        line_begin = ++i;
      } else if (last_blank != std::string::npos) {
        // With length 5, "abc defg" overflows at 'e': the line shown is bytes 0 to 3, and scanning
        // restarts at 'd' because tab widths depend on the new column.
        push(line_begin, last_blank, last_blank + 1, blank_col);
        line_begin = last_blank + 1;
        i = line_begin;
      } else {
        // Nothing is dropped here, so next equals end. A non-blank takes one column and length_ is
        // at least 1, so the line holds a byte and the loop advances.
        push(line_begin, i, i, col);
        line_begin = i;
      }
      col = 0;
      last_blank = std::string::npos;
      continue;
    }
    if (blank) {
      last_blank = i;
      blank_col = col;
    }
    col += w;
    ++i;
  }
  push(line_begin, t.size(), t.size(), col);
  return t.size();
}

void TextLayout::build(std::string_view t, int line_length, int tab_width, bool wrap) {
  lines_.clear();
  length_ = std::max(line_length, 1);
  tab_ = std::max(tab_width, 1);
  wrap_ = wrap;
  widest_ = 0;
  size_t pos = 0;
  do pos = layout_line(t, pos);
  while (pos < t.size());
  // "a\n" gets its empty last line here; an empty text already has one line from the do loop.
  if (!t.empty() && break_before(t, t.size()) != 0) push(t.size(), t.size(), t.size(), 0);
}

size_t TextLayout::line_of(size_t pos) const {
  auto it = std::upper_bound(lines_.begin(), lines_.end(), pos,
                             [](size_t p, const DisplayLine& l) { return p < l.begin; });
  return it == lines_.begin() ? 0 : static_cast<size_t>(it - lines_.begin()) - 1;
}

int TextLayout::column_of(std::string_view t, size_t line, size_t pos) const {
  const DisplayLine& l = lines_[line];
  int col = 0;
  for (size_t i = l.begin; i < std::min(pos, l.end); ++i) col += char_width(t[i], col);
  return col;
}

// A column inside a tab gives the tab itself: with tab width 4, "\tx" maps column 2 to offset 0
// and column 4 to offset 1.
size_t TextLayout::offset_at(std::string_view t, size_t line, int col) const {
  const DisplayLine& l = lines_[line];
  int c = 0;
  size_t i = l.begin;
  while (i < l.end && c + char_width(t[i], c) <= col) c += char_width(t[i++], c);
  return i;
}

}  // namespace qv
