// The list picker.
#include "ui/achoice.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ascii.h"
#include "platform/keys.h"
#include "platform/trim.h"
#include "runtime/bounded.h"

namespace qv {
namespace {

std::string trim_upper(std::string_view s) { return ascii_upper(trim(s)); }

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
  void step(int direction);
  void page_key(int direction);
  void first_in_window();
  void last_in_window();
  int next_key();
  Outcome act(int key);
  bool move_key(int key);
  Outcome own_key(int key);
  bool start();
  int pick();
  std::optional<AchoiceMode> callback_mode();
  AchoiceReply call(AchoiceMode mode, int element, int row);

  Display& screen_;
  Keyboard& keyboard_;
  const Registry& registry_;
  const AchoiceRequest& request_;
  std::vector<std::string> items_;
  std::vector<bool> sel_;
  int top_ = 0, left_ = 0, bottom_ = 0, right_ = 0;
  int height_ = 1;
  int first_sel_ = 0, last_sel_ = 0;
  int cur_ = 1;
  int top_item_ = 1;
  Procedure callback_;
  // What the last key left for the callback: a try past an end (kTop or
  // kBottom), or a key for it (kException).
  std::optional<AchoiceMode> pending_;
  // The try past an end last reported; the same try again is not.
  std::optional<AchoiceMode> last_reported_;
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
  if (item < top_item_ || row > bottom_) return;
  const std::string& text = items_[static_cast<size_t>(item - 1)];
  const uint8_t attr = highlight          ? screen_.enhanced()
                       : selectable(item) ? screen_.standard()
                                          : screen_.unselected();
  std::string shown = text.substr(0, static_cast<size_t>(right_ - left_ + 1));
  shown.resize(static_cast<size_t>(right_ - left_ + 1), ' ');
  screen_.put_cells(row, left_, shown, attr);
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

// Up and Down: the previous or next selectable item, or a try past the end.
void Picker::step(int direction) {
  const int to = direction < 0 ? prev_selectable(cur_) : next_selectable(cur_);
  if (to)
    move_to(to);
  else
    pending_ = direction < 0 ? AchoiceMode::kTop : AchoiceMode::kBottom;
}

// PgUp and PgDn: a page, or a try past the end from the end item itself.
void Picker::page_key(int direction) {
  if (cur_ == (direction < 0 ? first_sel_ : last_sel_))
    pending_ = direction < 0 ? AchoiceMode::kTop : AchoiceMode::kBottom;
  else
    page(direction);
}

// Ctrl-Home and Ctrl-End: the first or last selectable item of the window.
void Picker::first_in_window() {
  for (int i = top_item_; i <= top_item_ + height_ - 1; ++i)
    if (selectable(i)) return move_to(i);
}

void Picker::last_in_window() {
  for (int i = top_item_ + height_ - 1; i >= top_item_; --i)
    if (selectable(i)) return move_to(i);
}

// The moving keys, which the picker handles with or without a callback;
// false for any other key.
bool Picker::move_key(int key) {
  switch (key) {
    case key::kUp: step(-1); return true;
    case key::kDown: step(1); return true;
    case key::kPgUp: page_key(-1); return true;
    case key::kPgDn: page_key(1); return true;
    case key::kCtrlPgUp: move_to(first_sel_); return true;
    case key::kCtrlPgDn: move_to(last_sel_); return true;
    case key::kCtrlHome: first_in_window(); return true;
    case key::kCtrlEnd: last_in_window(); return true;
    default: return false;
  }
}

// The keys a picker without a callback handles itself: the ends, picking,
// leaving and the letter jump.
Outcome Picker::own_key(int key) {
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

Outcome Picker::act(int key) {
  pending_.reset();
  if (move_key(key)) return Outcome::kGoOn;
  if (!callback_) return own_key(key);
  pending_ = AchoiceMode::kException;
  return Outcome::kGoOn;
}

AchoiceReply Picker::call(AchoiceMode mode, int element, int row) {
  const Value args[] = {Value::number(static_cast<int>(mode)), Value::number(element),
                        Value::number(row)};
  const std::optional<int> reply = bounded_int(callback_(Args(args)));
  return reply ? achoice_reply(*reply) : AchoiceReply::kContinue;
}

// Loads the list and places the window and the initial item; false when
// there is nothing to pick (the callback hears of a list without a
// selectable item).
bool Picker::start() {
  load_items();
  if (items_.empty()) return false;
  if (const Procedure* p = registry_.find(request_.callback); p && !request_.callback.empty())
    callback_ = *p;
  place_window();
  first_sel_ = next_selectable(0);
  last_sel_ = prev_selectable(count() + 1);
  if (first_sel_ == 0) {
    if (callback_) call(AchoiceMode::kEmpty, 0, 0);
    return false;
  }
  place_initial();
  return true;
}

// After a key, the call the callback is due, if any: the key itself when
// the picker left it to the callback; a try past an end, once until
// another key does something else; idle when no key is waiting.
std::optional<AchoiceMode> Picker::callback_mode() {
  if (pending_ == AchoiceMode::kException) return pending_;
  std::optional<AchoiceMode> mode;
  if (pending_ && pending_ != last_reported_) {
    mode = pending_;
  } else if (!keyboard_.poll()) {
    mode = AchoiceMode::kIdle;
  } else {
    if (!pending_) last_reported_.reset();
    return std::nullopt;
  }
  last_reported_ = pending_;
  return mode;
}

// Takes keys until one picks or leaves; the picked element or 0.
int Picker::pick() {
  for (;;) {
    const Outcome o = act(next_key());
    if (o == Outcome::kPick) return cur_;
    if (o == Outcome::kLeave) return 0;
    if (!callback_) continue;
    const std::optional<AchoiceMode> mode = callback_mode();
    if (!mode) continue;
    switch (call(*mode, cur_, window_row())) {
      case AchoiceReply::kAbort: return 0;
      case AchoiceReply::kSelect: return cur_;
      case AchoiceReply::kGoto: letter_jump(keyboard_.lastkey()); break;
      case AchoiceReply::kContinue: break;
    }
  }
}

int Picker::run() {
  if (!start()) return 0;
  const bool cursor_was_on = screen_.cursor_on();
  screen_.set_cursor(false);
  draw_all();
  const int result = pick();
  draw_row(cur_, false);
  screen_.set_cursor(cursor_was_on);
  return result;
}

}  // namespace

AchoiceReply achoice_reply(int number) {
  switch (number) {
    case 0: return AchoiceReply::kAbort;
    case 1: return AchoiceReply::kSelect;
    case 3: return AchoiceReply::kGoto;
    default: return AchoiceReply::kContinue;
  }
}

int achoice(Display& screen, Keyboard& keyboard, const Registry& registry,
            const AchoiceRequest& r) {
  return Picker(screen, keyboard, registry, r).run();
}

}  // namespace qv
