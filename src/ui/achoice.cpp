// The list picker.
#include "ui/achoice.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ascii.h"
#include "platform/keys.h"
#include "runtime/bounded.h"

namespace qv {
namespace {

// Shows a list in a screen window and returns the number of the item picked, from 1, or 0 when
// none is. run() loads the items, fits the window, finds the first and last selectable item,
// places the cursor and then loops, each step needing the ones before it. In the loop next_key
// waits for a key and act moves the cursor or decides the outcome. With a callback, act leaves
// flags that run() turns into a mode, and the callback's reply decides how to go on.
std::string trim_upper(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return ascii_upper(s);
}

// A character element of the selectable array, as the expression it holds.
bool eval_flag(const Registry& registry, std::string_view text) {
  const std::string t = trim_upper(text);
  if (t == ".T." || t == ".Y.") return true;
  if (t == ".F." || t == ".N.") return false;
  // The procedure is called without arguments, and just a logical false switches the item off; a
  // result of another type leaves it selectable.
  if (const Procedure* p = registry.find(Registry::call_name(text))) {
    const Value v = (*p)(Args{});
    return !(v.is_logical() && !v.logical());
  }
  // Text that is no literal and names no known procedure counts as selectable.
  return true;
}

enum class Outcome { kGoOn, kPick, kLeave };

// Item numbers count from 1 throughout, and 0 means no item. The request is held by reference, so
// it must outlive the picker.
class Picker {
 public:
  Picker(Display& s, Keyboard& k, const Registry& reg, const AchoiceRequest& r)
      : screen_(s), keyboard_(k), registry_(reg), request_(r) {}

  int run();

 private:
  int count() const { return static_cast<int>(items_.size()); }
  bool selectable(int i) const { return sel_[static_cast<size_t>(i - 1)]; }
  int window_row() const { return cur_ - top_item_; }
  void load_items();
  void place_window();
  void place_initial();
  int prev_selectable(int from) const;
  int next_selectable(int from) const;
  void draw_row(int item, bool highlight);
  void draw_all();
  void move_to(int item);
  void page(int direction);
  void letter_jump(int key);
  int next_key();
  Outcome act(int key);
  int call(int mode, int element, int row);

  Display& screen_;
  Keyboard& keyboard_;
  const Registry& registry_;
  const AchoiceRequest& request_;
  std::vector<std::string> items_;
  std::vector<bool> sel_;
  // Both edges belong to the window, so its height is bottom_ - top_ + 1.
  int top_ = 0, left_ = 0, bottom_ = 0, right_ = 0;
  int height_ = 1;
  int first_sel_ = 0, last_sel_ = 0;
  int cur_ = 1;
  int top_item_ = 1;
  Procedure callback_;
  // What the last key left for the callback: a pending mode 1 or 2, or mode 3.
  int pending_ = 0;
  bool exception_key_ = false;
};

void Picker::load_items() {
  const ValueArray empty;
  const ValueArray& a = request_.items ? *request_.items : empty;
  for (const Value& v : a) {
    // The list ends at the first element that is not a non-empty text. letter_jump relies on this
    // when it reads an item's first character.
    if (!v.is_char() || v.chr().empty()) break;
    items_.push_back(v.chr());
  }
  const Value& s = request_.selectable;
  for (size_t i = 0; i < items_.size(); ++i) {
    // Items start as selectable, so a selectable array shorter than the list leaves the remaining
    // items on.
    bool on = true;
    if (s.is_logical()) {
      on = s.logical();
    } else if (s.is_array()) {
      const Value* e = array_element(*s.arr(), i + 1);
      if (e && e->is_logical()) on = e->logical();
      if (e && e->is_char()) on = eval_flag(registry_, e->chr());
    }
    sel_.push_back(on);
  }
}

void Picker::place_window() {
  const int last_row = screen_.last_row();
  const int last_col = screen_.last_col();
  // Top and left are clamped first because they are the lower limits for bottom and right; the
  // window thus has at least one row and one column.
  top_ = std::clamp(request_.top, 0, last_row);
  left_ = std::clamp(request_.left, 0, last_col);
  bottom_ = std::clamp(request_.bottom.value_or(last_row), top_, last_row);
  right_ = std::clamp(request_.right.value_or(last_col), left_, last_col);
  height_ = bottom_ - top_ + 1;
  // A short list shortens the window to its last item.
  if (count() < height_) {
    // With top 5, bottom 14 and 3 items, the height becomes 3 and the bottom 7.
    height_ = count();
    bottom_ = top_ + height_ - 1;
  }
}

void Picker::place_initial() {
  cur_ = request_.initial;
  // A start past the end goes to the last selectable item; one below 1 or on an unselectable item
  // goes to the first.
  if (cur_ > last_sel_) cur_ = last_sel_;
  if (cur_ < 1 || !selectable(cur_)) cur_ = first_sel_;
  const int row = std::clamp(request_.initial_row, 0, height_ - 1);
  // Keeps the last page full: with 20 items, height 5, item 19 and row 0, the top is 16 instead of
  // 19.
  top_item_ = std::clamp(cur_ - row, 1, std::max(1, count() - height_ + 1));
}

// The search excludes `from` itself, so count() + 1 finds the last selectable item. Returns 0 when
// there is none.
int Picker::prev_selectable(int from) const {
  for (int i = from - 1; i >= 1; --i)
    if (selectable(i)) return i;
  return 0;
}

int Picker::next_selectable(int from) const {
  for (int i = from + 1; i <= count(); ++i)
    if (selectable(i)) return i;
  return 0;
}

void Picker::draw_row(int item, bool highlight) {
  const int row = top_ + (item - top_item_);
  // Items outside the window are skipped.
  if (item < top_item_ || row > bottom_) return;
  const std::string& text = items_[static_cast<size_t>(item - 1)];
  const uint8_t attr = highlight          ? screen_.enhanced()
                       : selectable(item) ? screen_.standard()
                                          : screen_.unselected();
  ScreenBuffer& b = screen_.buffer();
  const int width = right_ - left_ + 1;
  for (int c = 0; c < width; ++c) {
    const uint8_t ch = static_cast<size_t>(c) < text.size()
                           ? static_cast<uint8_t>(text[static_cast<size_t>(c)])
                           : ' ';
    b.at(row, left_ + c) = Cell{ch, attr};
  }
}

void Picker::draw_all() {
  // Draws without a highlight; next_key adds it when it starts to wait.
  for (int r = 0; r < height_; ++r) draw_row(top_item_ + r, false);
}

void Picker::move_to(int item) {
  cur_ = item;
  int top = top_item_;
  if (cur_ < top) top = cur_;
  // Scrolls just far enough: with top 1 and height 5, moving to item 8 makes the top 4.
  if (cur_ > top + height_ - 1) top = cur_ - height_ + 1;
  if (top != top_item_) {
    top_item_ = top;
    draw_all();
  }
}

void Picker::page(int direction) {
  int target;
  if (direction < 0) {
    target = std::max(cur_ - height_, first_sel_);
    // The search runs back towards the current item, which is selectable itself, so it always
    // finds one. The downward branch mirrors this.
    if (!selectable(target)) target = next_selectable(target);
    top_item_ = std::max(1, top_item_ - height_);
  } else {
    target = std::min(cur_ + height_, last_sel_);
    if (!selectable(target)) target = prev_selectable(target);
    // With 20 items, height 5, top 1 and item 3, PgDn goes to item 8 and top 6. move_to then
    // scrolls again if the target lies outside the moved window.
    top_item_ = std::min(std::max(1, count() - height_ + 1), top_item_ + height_);
  }
  draw_all();
  move_to(target);
}

void Picker::letter_jump(int key) {
  const char want = ascii_upper(static_cast<char>(key & 0xFF));
  auto matches = [&](int i) {
    return selectable(i) && ascii_upper(items_[static_cast<size_t>(i - 1)][0]) == want;
  };
  // Starts after the current item and wraps round, so pressing the same letter again steps through
  // its matches.
  for (int i = cur_ + 1; i <= count(); ++i)
    if (matches(i)) return move_to(i);
  for (int i = 1; i < cur_; ++i)
    if (matches(i)) return move_to(i);
}

// The next key through the key service; the current item is highlighted
// while the picker actually waits.
int Picker::next_key() {
  for (;;) {
    bool shown = false;
    while (!keyboard_.poll()) {
      if (!shown) draw_row(cur_, true);
      shown = true;
      keyboard_.sleep(std::nullopt);
    }
    // The highlight is gone before the key is acted on, so move_to need not redraw the row it
    // leaves.
    if (shown) draw_row(cur_, false);
    const int key = keyboard_.take();
    // Keys used up by a hot key or a function key do not reach act.
    if (keyboard_.run_hot_key(key, "") || keyboard_.type_function_key(key)) continue;
    return key;
  }
}

Outcome Picker::act(int key) {
  const bool with_callback = static_cast<bool>(callback_);
  // Cleared for each key, so that run() sees the effect of the latest one alone.
  pending_ = 0;
  exception_key_ = false;
  switch (key) {
    case key::kUp:
      if (int p = prev_selectable(cur_))
        move_to(p);
      else
        pending_ = 1;
      return Outcome::kGoOn;
    case key::kDown:
      if (int n = next_selectable(cur_))
        move_to(n);
      else
        pending_ = 2;
      return Outcome::kGoOn;
    case key::kPgUp:
      if (cur_ == first_sel_)
        pending_ = 1;
      else
        page(-1);
      return Outcome::kGoOn;
    case key::kPgDn:
      if (cur_ == last_sel_)
        pending_ = 2;
      else
        page(1);
      return Outcome::kGoOn;
    // Jumps to the ends leave pending_ at 0, so they are not reported as an attempt to pass the
    // end.
    case key::kCtrlPgUp: move_to(first_sel_); return Outcome::kGoOn;
    case key::kCtrlPgDn: move_to(last_sel_); return Outcome::kGoOn;
    case key::kCtrlHome:
      for (int i = top_item_; i <= top_item_ + height_ - 1; ++i)
        if (selectable(i)) return move_to(i), Outcome::kGoOn;
      return Outcome::kGoOn;
    case key::kCtrlEnd:
      for (int i = top_item_ + height_ - 1; i >= top_item_; --i)
        if (selectable(i)) return move_to(i), Outcome::kGoOn;
      return Outcome::kGoOn;
    default: break;
  }
  if (with_callback) {
    // With a callback, the remaining keys, Enter and Esc included, are its to decide, so the
    // built-in pick and leave below do not apply.
    exception_key_ = true;
    return Outcome::kGoOn;
  }
  switch (key) {
    case key::kHome: move_to(first_sel_); return Outcome::kGoOn;
    case key::kEnd: move_to(last_sel_); return Outcome::kGoOn;
    case key::kEnter: return Outcome::kPick;
    case key::kEsc:
    case key::kLeft:
    case key::kRight: return Outcome::kLeave;
    default:
      if (key >= 32 && key <= 127) letter_jump(key);
      return Outcome::kGoOn;
  }
}

int Picker::call(int mode, int element, int row) {
  const Value args[] = {Value::number(mode), Value::number(element), Value::number(row)};
  const Value r = callback_(Args(args));
  // A reply that yields no integer counts as 2, which run() takes as "go on".
  return bounded_int(r).value_or(2);
}

int Picker::run() {
  load_items();
  if (items_.empty()) return 0;
  if (const Procedure* p = registry_.find(request_.callback); p && !request_.callback.empty())
    callback_ = *p;
  place_window();
  first_sel_ = next_selectable(0);
  last_sel_ = prev_selectable(count() + 1);
  if (first_sel_ == 0) {
    // Mode 4 tells the callback that nothing can be selected; its reply is not used.
    if (callback_) call(4, 0, 0);
    return 0;
  }
  place_initial();
  const bool cursor_was_on = screen_.cursor_on();
  screen_.set_cursor(false);
  draw_all();
  int result = 0;
  // Stops a repeated report at an end: the first Up on the first item gives mode 1, a second one
  // gives mode 0 if no key is waiting.
  int last_reported = 0;
  for (;;) {
    const Outcome o = act(next_key());
    if (o == Outcome::kPick) {
      result = cur_;
      break;
    }
    if (o == Outcome::kLeave || !callback_) {
      if (o == Outcome::kLeave) break;
      continue;
    }
    int mode;
    if (exception_key_) {
      mode = 3;
    } else if (pending_ != 0 && pending_ != last_reported) {
      mode = pending_;
    } else if (!keyboard_.poll()) {
      // Mode 0 is reported just when no key is waiting, so keys typed ahead are worked off first.
      mode = 0;
    } else {
      // The cursor did not run into an end, so the next attempt to pass one is reported again.
      if (pending_ == 0) last_reported = 0;
      continue;
    }
    if (!exception_key_) last_reported = pending_;
    const int r = call(mode, cur_, window_row());
    // Reply 0 leaves with no pick, 1 picks the current item, 3 jumps by the last key's letter, and
    // other values go on.
    if (r == 0) break;
    if (r == 1) {
      result = cur_;
      break;
    }
    if (r == 3) letter_jump(keyboard_.lastkey());
  }
  draw_row(cur_, false);
  // Puts back the cursor state found at the start, whichever way the loop ended.
  screen_.set_cursor(cursor_was_on);
  return result;
}

}  // namespace

int achoice(Display& screen, Keyboard& keyboard, const Registry& registry,
            const AchoiceRequest& r) {
  return Picker(screen, keyboard, registry, r).run();
}

}  // namespace qv
