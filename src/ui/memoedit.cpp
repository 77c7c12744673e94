// The text viewer and editor.
#include "ui/memoedit.h"

#include <algorithm>
#include <new>

#include "platform/keys.h"
#include "runtime/bounded.h"
#include "ui/text_layout.h"

namespace qv {
namespace {

bool is_own_key(int key) {
  switch (key) {
    case key::kHome:
    case key::kEnd:
    case key::kPgUp:
    case key::kPgDn:
    case key::kCtrlPgUp:
    case key::kCtrlPgDn:
    case key::kCtrlHome:
    case key::kUp:
    case key::kDown:
    case key::kLeft:
    case key::kRight:
    case key::kEnter:
    case key::kTab:
    case key::kDel:
    case key::kBackspace: return true;
    // Printable codes count as own keys even without editing, where they do nothing, so they do
    // not reach the callback through perform.
    default: return key >= 32 && key <= 255;
  }
}

enum class After { kGoOn, kLeave, kSave };

class Editor {
 public:
  Editor(Display& s, Keyboard& k, const Registry& reg, const MemoeditRequest& r)
      : screen_(s), keyboard_(k), registry_(reg), request_(r) {}

  std::string run();

 private:
  int height() const { return bottom_ - top_ + 1; }
  int width() const { return right_ - left_ + 1; }
  size_t cursor_line() const { return layout_.line_of(pos_); }
  int cursor_col() const { return layout_.column_of(text_, cursor_line(), pos_); }
  // The highest top line that still fills the window: 30 lines in 25 rows give 5, and a text that
  // fits gives 0.
  size_t max_top() const {
    const size_t h = static_cast<size_t>(height());
    return layout_.size() > h ? layout_.size() - h : 0;
  }
  void place_window();
  void relayout() { layout_.build(text_, line_length_, request_.tab_width, wrap_); }
  void startup_calls();
  int call(int mode);
  After perform(int key, bool from_callback);
  After other_key(int key);
  void own_key(int key);
  void scroll_key(int key);
  void cursor_key(int key);
  void edit_key(int key);
  void scroll_by(long lines);
  void go_line(size_t line);
  void keep_cursor_visible();
  void replace(size_t at, size_t count, std::string_view with);
  void draw();
  void draw_line(int row, size_t line);

  Display& screen_;
  Keyboard& keyboard_;
  const Registry& registry_;
  const MemoeditRequest& request_;
  Procedure callback_;
  std::string text_;
  TextLayout layout_;
  std::string row_cells_;  // the row being drawn, kept to reuse its storage
  int top_ = 0, left_ = 0, bottom_ = 0, right_ = 0;
  int line_length_ = 79;
  bool wrap_ = true;
  bool scroll_ = false;
  // Set by the first replacement and not reset, even if the text is later typed back to what it
  // was.
  bool changed_ = false;
  size_t pos_ = 0;    // cursor: byte offset in the text
  int want_col_ = 0;  // column kept across vertical moves
  size_t top_line_ = 0;
  int hscroll_ = 0;
};

void Editor::place_window() {
  const int last_row = screen_.last_row();
  const int last_col = screen_.last_col();
  top_ = std::clamp(request_.top, 0, last_row);
  // With a last column of 79, left is at most 74 and right at least left + 5, so the window keeps
  // six columns or more.
  left_ = std::clamp(request_.left, 0, std::max(0, last_col - 5));
  bottom_ = std::clamp(request_.bottom.value_or(last_row), top_, last_row);
  right_ = std::clamp(request_.right.value_or(last_col), std::min(left_ + 5, last_col), last_col);
  line_length_ = std::clamp(request_.line_length.value_or(width() - 1), 5, 254);
}

int Editor::call(int mode) {
  // The callback gets a line counted from 1 but a column counted from 0. A result without a usable
  // integer counts as 0, meaning no request.
  const Value args[] = {Value::number(mode), Value::number(static_cast<double>(cursor_line() + 1)),
                        Value::number(cursor_col())};
  const Value r = callback_(Args(args));
  return bounded_int(r).value_or(0);
}

void Editor::startup_calls() {
  if (!callback_) return;
  for (;;) {
    const int r = call(memo::kStarting);
    if (r == memo::kToggleInsert)
      keyboard_.set_insert_mode(!keyboard_.insert_mode());
    else if (r == memo::kToggleWrap)
      wrap_ = !wrap_;
    else if (r == memo::kToggleScroll)
      scroll_ = !scroll_;
    else
      break;
  }
}

// Leaves the cursor offset alone, so callers adjust it themselves: before the call when bytes in
// front of the cursor go, after it when text is inserted.
void Editor::replace(size_t at, size_t count, std::string_view with) {
  if (count > 0) text_.erase(at, count);
  if (!with.empty()) text_.insert(at, std::string(with));
  changed_ = true;
  relayout();
}

void Editor::scroll_by(long lines) {
  const long top =
      std::clamp<long>(static_cast<long>(top_line_) + lines, 0, static_cast<long>(max_top()));
  const long moved = top - static_cast<long>(top_line_);
  top_line_ = static_cast<size_t>(top);
  // The cursor keeps its window row while the text moves under it.
  const long line = std::clamp<long>(static_cast<long>(cursor_line()) + moved, 0,
                                     static_cast<long>(layout_.size()) - 1);
  pos_ = layout_.offset_at(text_, static_cast<size_t>(line), want_col_);
}

void Editor::go_line(size_t line) {
  line = std::min(line, layout_.size() - 1);
  pos_ = layout_.offset_at(text_, line, want_col_);
}

void Editor::scroll_key(int key) {
  const long h = height();
  const int widest_off = std::max(0, layout_.widest() - width());
  switch (key) {
    case key::kUp: scroll_by(-1); break;
    case key::kDown:
    case key::kEnter: scroll_by(1); break;
    case key::kPgUp: scroll_by(-h); break;
    case key::kPgDn: scroll_by(h); break;
    case key::kCtrlPgUp:
    case key::kCtrlHome:
      scroll_by(-static_cast<long>(layout_.size()));
      hscroll_ = 0;
      break;
    case key::kCtrlPgDn: scroll_by(static_cast<long>(layout_.size())); break;
    case key::kLeft:
    case key::kBackspace: hscroll_ = std::max(0, hscroll_ - 1); break;
    case key::kRight: hscroll_ = std::min(widest_off, hscroll_ + 1); break;
    case key::kHome: hscroll_ = 0; break;
    case key::kEnd: hscroll_ = widest_off; break;
    default: break;
  }
}

void Editor::cursor_key(int key) {
  const size_t line = cursor_line();
  const size_t h = static_cast<size_t>(height());
  switch (key) {
    case key::kUp:
      // Vertical moves return without updating the wanted column, so a cursor at column 20 that
      // crosses a 5-column line comes back to column 20 on the next long one.
      if (line > 0) go_line(line - 1);
      return;
    case key::kDown: go_line(line + 1); return;
    case key::kPgUp:
      top_line_ = top_line_ > h ? top_line_ - h : 0;
      go_line(line > h ? line - h : 0);
      return;
    case key::kPgDn:
      // The window moves along with the cursor; with 25 lines and 10 rows, the top line goes 0,
      // 10, 15.
      top_line_ = std::min(top_line_ + h, max_top());
      go_line(line + h);
      return;
    case key::kCtrlPgUp:
    case key::kCtrlHome: pos_ = 0; break;
    case key::kCtrlPgDn: pos_ = text_.size(); break;
    case key::kHome: pos_ = layout_[line].begin; break;
    case key::kEnd: pos_ = layout_[line].end; break;
    case key::kLeft:
    case key::kBackspace:
      // Steps over a whole line break at once, and over at least one byte otherwise.
      if (pos_ > 0) pos_ -= std::max<size_t>(1, break_before(text_, pos_));
      break;
    case key::kRight:
      if (pos_ < text_.size()) pos_ += std::max<size_t>(1, break_at(text_, pos_));
      break;
    case key::kEnter:
      if (line + 1 < layout_.size()) pos_ = layout_[line + 1].begin;
      break;
    default: return;
  }
  want_col_ = cursor_col();
}

void Editor::edit_key(int key) {
  const bool insert = keyboard_.insert_mode();
  switch (key) {
    case key::kDel:
      if (pos_ < text_.size()) replace(pos_, std::max<size_t>(1, break_at(text_, pos_)), {});
      break;
    case key::kBackspace:
      if (pos_ > 0) {
        const size_t n = std::max<size_t>(1, break_before(text_, pos_));
        pos_ -= n;
        replace(pos_, n, {});
      }
      break;
    case key::kEnter:
      // When overwriting, Enter only moves to the start of the next line; on the last line there
      // is none, so a break is inserted in either mode.
      if (insert || cursor_line() + 1 >= layout_.size()) {
        replace(pos_, 0, "\r\n");
        pos_ += 2;
      } else {
        pos_ = layout_[cursor_line() + 1].begin;
      }
      break;
    default: {  // a character or Tab
      const char ch = static_cast<char>(key);
      // Overwriting falls back to inserting at the end of the text and on a line break, so lines
      // are not joined: an x typed after "ab" in "ab\r\ncd" gives "abx\r\ncd".
      const bool over = !insert && pos_ < text_.size() && break_at(text_, pos_) == 0;
      replace(pos_, over ? 1 : 0, std::string_view(&ch, 1));
      ++pos_;
      break;
    }
  }
  want_col_ = cursor_col();
}

void Editor::own_key(int key) {
  const bool edits = key == key::kDel || key == key::kEnter || key == key::kTab ||
                     key == key::kBackspace || (key >= 32 && key <= 255);
  if (request_.edit && edits) {
    edit_key(key);
  } else if (scroll_) {
    scroll_key(key);
    // Skips the visibility step, which would undo sideways scrolling: with the cursor in column 0,
    // an offset of 1 would be pulled straight back to 0.
    return;
  } else {
    cursor_key(key);
  }
  keep_cursor_visible();
}

After Editor::other_key(int key) {
  switch (key) {
    case key::kEsc: return After::kLeave;
    case key::kCtrlW: return request_.edit ? After::kSave : After::kLeave;
    case key::kIns: keyboard_.set_insert_mode(!keyboard_.insert_mode()); return After::kGoOn;
    default: return After::kGoOn;
  }
}

After Editor::perform(int key, bool from_callback) {
  if (is_own_key(key)) {
    own_key(key);
    return After::kGoOn;
  }
  if (callback_ && !from_callback) {
    const int r = call(changed_ ? memo::kKeyChanged : memo::kKeyUnchanged);
    if (r != 0) return perform(r, true);
  }
  return other_key(key);
}

void Editor::keep_cursor_visible() {
  const size_t line = cursor_line();
  const size_t h = static_cast<size_t>(height());
  if (line < top_line_) top_line_ = line;
  if (line >= top_line_ + h) top_line_ = line - h + 1;
  const int col = cursor_col();
  if (col < hscroll_) hscroll_ = col;
  if (col >= hscroll_ + width()) hscroll_ = col - width() + 1;
}

void Editor::draw_line(int row, size_t line) {
  const size_t w = static_cast<size_t>(width());
  std::string& shown = row_cells_;
  shown.clear();
  if (line < layout_.size()) {
    const DisplayLine& l = layout_[line];
    int col = 0;
    for (size_t i = l.begin; i < l.end && shown.size() < w; ++i) {
      const char c = text_[i];
      const int cw = layout_.char_width(c, col);
      // NUL and a tab show as blanks; every other byte as its glyph.
      const char glyph = (c == '\t' || c == '\0') ? ' ' : c;
      for (int k = 0; k < cw && shown.size() < w; ++k, ++col)
        if (col >= hscroll_) shown.push_back(glyph);
    }
  }
  shown.resize(w, ' ');
  screen_.put_cells(row, left_, shown, screen_.standard());
}

void Editor::draw() {
  for (int r = 0; r < height(); ++r) draw_line(top_ + r, top_line_ + static_cast<size_t>(r));
  const long row = static_cast<long>(cursor_line()) - static_cast<long>(top_line_);
  if (row >= 0 && row < height())
    screen_.move_cursor(top_ + static_cast<int>(row),
                        left_ + std::clamp(cursor_col() - hscroll_, 0, width() - 1));
}

std::string Editor::run() {
  try {
    text_.assign(request_.text);
  } catch (const std::bad_alloc&) {
    return std::string(request_.text);
  }
  if (const Procedure* p = registry_.find(request_.callback); p && !request_.callback.empty())
    callback_ = *p;
  place_window();
  scroll_ = !request_.edit;
  wrap_ = true;
  relayout();
  const bool wrap_before = wrap_;
  startup_calls();
  if (wrap_ != wrap_before) relayout();
  After after = After::kGoOn;
  while (after == After::kGoOn) {
    draw();
    const int key = keyboard_.read(KeyWait{true, {}});
    after = perform(key, false);
    if (after == After::kGoOn && is_own_key(key) && callback_ && !keyboard_.poll()) {
      draw();
      call(memo::kIdle);
    }
  }
  if (after == After::kSave) return text_;
  return std::string(request_.text);
}

}  // namespace

std::string memoedit(Display& screen, Keyboard& keyboard, const Registry& registry,
                     const MemoeditRequest& r) {
  return Editor(screen, keyboard, registry, r).run();
}

}  // namespace qv
