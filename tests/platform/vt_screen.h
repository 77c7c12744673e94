// A small VT terminal for tests: it interprets the escape sequences the
// renderer and the platform send (cursor moves, SGR, erase, modes, the DEC
// special-graphics set, UTF-8 text with deferred wrap) and records what the
// screen shows. Anything it does not know is recorded as an error, so a test
// also catches sequences no terminal was asked to understand.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"

namespace qv::test {

// Bytes enter through feed(), and step() hands each one to the handler for the current state. That
// state and the half-read sequence live in members, so a sequence may be split across feed()
// calls. Recording an error does not stop the parse.
class VtScreen {
 public:
  struct Cell {
    char32_t ch = U' ';
    int fg = 39;  // SGR colour numbers; 39 and 49 are the defaults
    int bg = 49;
    bool bold = false;
    bool underline = false;
    bool reverse = false;
    bool graphics = false;  // drawn from the DEC special-graphics set
  };

  // cells_ is sized with index(), which reads cols_, so cols_ must stay declared before cells_. A
  // 25 by 80 screen gets 2000 blank cells.
  VtScreen(int rows, int cols) : rows_(rows), cols_(cols), cells_(index(rows, 0)) {}

  void feed(std::string_view bytes) {
    for (const char b : bytes) step(static_cast<unsigned char>(b));
  }

  // Unchecked: r and c count from 0 and must lie inside the screen.
  const Cell& at(int r, int c) const { return cells_[index(r, c)]; }
  int row() const { return row_; }
  int col() const { return col_; }
  bool cursor_visible() const { return cursor_visible_; }
  bool mode(int m) const {
    auto it = modes_.find(m);
    return it != modes_.end() && it->second;
  }
  const std::vector<std::string>& errors() const { return errors_; }
  int scrolls() const { return scrolls_; }

  // Row `r` as UTF-8 text.
  std::string text(int r) const {
    // Trailing blanks are kept, so the text has cols_ characters, and more bytes than that once
    // one is not ASCII.
    std::string s;
    for (int c = 0; c < cols_; ++c) cp437::append_utf8(s, at(r, c).ch);
    return s;
  }

 private:
  // Where cell (r, c) lies in cells_; index(rows_, 0) is their number.
  size_t index(int r, int c) const { return static_cast<size_t>(r * cols_ + c); }

  enum class State { kGround, kEsc, kCsi, kCharset, kUtf8 };

  void step(unsigned char b) {
    switch (state_) {
      case State::kGround: ground(b); break;
      case State::kEsc: escape(b); break;
      case State::kCsi: csi(b); break;
      case State::kCharset:
        if (b == '0')
          graphics_ = true;
        else if (b == 'B')
          graphics_ = false;
        else
          error("charset " + std::string(1, static_cast<char>(b)));
        state_ = State::kGround;
        break;
      case State::kUtf8: utf8(b); break;
    }
  }

  void ground(unsigned char b) {
    if (b == 0x1b) {
      state_ = State::kEsc;
    } else if (b == '\r') {
      col_ = 0;
      wrap_ = false;
    } else if (b == '\n') {
      wrap_ = false;
      line_feed();
    } else if (b == '\b') {
      // At a pending wrap a backspace only cancels the wrap; the column stays.
      if (col_ > 0 && !wrap_) --col_;
      wrap_ = false;
    } else if (b < 0x20 || b == 0x7f) {
      error("raw control " + std::to_string(b));
    } else if (b < 0x80) {
      print(b);
    } else {
      // The lead byte is only stored; decoding starts with the next one. For U+00E9, C3 waits here
      // and A9 completes it in utf8().
      utf8_ = std::string(1, static_cast<char>(b));
      state_ = State::kUtf8;
    }
  }

  void utf8(unsigned char b) {
    utf8_.push_back(static_cast<char>(b));
    bool more = false;
    auto ch = cp437::decode_utf8(utf8_, &more);
    if (more) return;
    state_ = State::kGround;
    if (!ch) {
      error("bad UTF-8");
      return;
    }
    print(ch->code);
  }

  void escape(unsigned char b) {
    // Ground is the default outcome and only '[' and '(' replace it, so an unknown escape ends
    // after this byte.
    state_ = State::kGround;
    if (b == '[') {
      params_.clear();
      state_ = State::kCsi;
    } else if (b == '(') {
      state_ = State::kCharset;
    } else if (b == 'M') {
      wrap_ = false;
      if (row_ == 0)
        error("reverse index at the top");
      else
        --row_;
    } else {
      error("ESC " + std::string(1, static_cast<char>(b)));
    }
  }

  void csi(unsigned char b) {
    // Parameter bytes collect until a byte outside this range ends the sequence and selects the
    // action.
    if (b >= 0x20 && b <= 0x3f) {
      params_.push_back(static_cast<char>(b));
      return;
    }
    state_ = State::kGround;
    const bool priv = !params_.empty() && params_[0] == '?';
    std::vector<int> p = numbers(priv ? params_.substr(1) : params_);
    // A missing parameter and a 0 both take the default d: ESC[5H reads as 5 and 1, so move_to
    // gets row 4, column 0.
    auto arg = [&](size_t i, int d) { return i < p.size() && p[i] > 0 ? p[i] : d; };
    switch (b) {
      case 'H': move_to(arg(0, 1) - 1, arg(1, 1) - 1); break;
      case 'A': move_to(row_ - arg(0, 1), col_); break;
      case 'B': move_to(row_ + arg(0, 1), col_); break;
      case 'C': move_to(row_, col_ + arg(0, 1)); break;
      case 'D': move_to(row_, col_ - arg(0, 1)); break;
      case 'J':
        if (arg(0, 0) != 2) error("ED " + params_);
        // Erasing uses the default colours, not the pen, and leaves the cursor where it is.
        for (Cell& c : cells_) c = Cell{U' ', 39, 49};
        break;
      case 'm': sgr(p); break;
      case 'h':
      case 'l':
        if (!priv) error("mode " + params_);
        for (int m : p) modes_[m] = b == 'h';
        if (std::count(p.begin(), p.end(), 25)) cursor_visible_ = b == 'h';
        break;
      default: error("CSI " + params_ + std::string(1, static_cast<char>(b)));
    }
  }

  void sgr(const std::vector<int>& p) {
    // ESC[m has no parameters and resets like ESC[0m. Otherwise they apply from left to right:
    // 0;1;37;44 clears the pen, then sets bold, 37 and 44.
    if (p.empty()) pen_ = Cell{};
    for (int n : p) {
      if (n == 0)
        pen_ = Cell{};
      else if (n == 1)
        pen_.bold = true;
      else if (n == 4)
        pen_.underline = true;
      else if (n == 7)
        pen_.reverse = true;
      else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97))
        pen_.fg = n;
      else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107))
        pen_.bg = n;
      else
        error("SGR " + std::to_string(n));
    }
  }

  void print(char32_t ch) {
    // The wrap is deferred: the 80th character of an 80-column row only sets wrap_, and the 81st
    // moves to the next row first. The bottom right cell can thus be drawn without scrolling.
    if (wrap_) {
      col_ = 0;
      wrap_ = false;
      line_feed();
    }
    Cell c = pen_;
    c.ch = ch;
    c.graphics = graphics_;
    c.fg = pen_.fg;
    cells_[index(row_, col_)] = c;
    if (col_ + 1 >= cols_)
      wrap_ = true;
    else
      ++col_;
  }

  void line_feed() {
    if (row_ + 1 < rows_) {
      ++row_;
      return;
    }
    ++scrolls_;
    // The top row drops out and blank default cells fill the bottom one; row_ stays on the last
    // row.
    cells_.erase(cells_.begin(), cells_.begin() + cols_);
    cells_.resize(index(rows_, 0));
  }

  void move_to(int r, int c) {
    // A cursor move cancels a pending wrap, and a target outside the screen stops at its edge:
    // with 25 rows, row 99 becomes 24.
    wrap_ = false;
    row_ = r < 0 ? 0 : r >= rows_ ? rows_ - 1 : r;
    col_ = c < 0 ? 0 : c >= cols_ ? cols_ - 1 : c;
  }

  static std::vector<int> numbers(const std::string& s) {
    std::vector<int> out;
    // Empty text gives no numbers, but an empty field counts as 0: "5;" gives 5 and 0.
    if (s.empty()) return out;
    int n = 0;
    for (char c : s) {
      if (c == ';') {
        out.push_back(n);
        n = 0;
      } else {
        n = n * 10 + (c - '0');
      }
    }
    out.push_back(n);
    return out;
  }

  void error(std::string what) { errors_.push_back(std::move(what)); }

  int rows_;
  int cols_;
  std::vector<Cell> cells_;
  int row_ = 0;
  int col_ = 0;
  // Set while col_ rests on the last column after a character was drawn there.
  bool wrap_ = false;
  bool cursor_visible_ = true;
  bool graphics_ = false;
  // Colours and styles for the characters to come; print() fills in ch and graphics.
  Cell pen_;
  State state_ = State::kGround;
  std::string params_;
  std::string utf8_;
  std::map<int, bool> modes_;
  std::vector<std::string> errors_;
  int scrolls_ = 0;
};

}  // namespace qv::test
