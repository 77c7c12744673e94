// The mouse-to-keystroke translator.
#include "input/mouse.h"

#include <cstdlib>

#include "routines/arguments.h"

namespace qv {

// Turns mouse events into keystrokes stuffed into the keyboard's type-ahead. trap fills keys_,
// trap_set derives registered_ from it and switches platform events on, and handle then lets
// through the registered kinds alone. The key itself is read from keys_ when the event arrives.
// Motion passes a counter set up by feed before translate_motion picks a direction. The frame
// forms at the end unpack arguments and call these methods.
MouseTranslator::MouseTranslator(Keyboard& keyboard) : keyboard_(keyboard) {
  keyboard_.set_mouse_handler([this](const MouseEvent& e) { handle(e); });
}

// The installed handler captures this object, so it is replaced by an empty one before the object
// goes.
MouseTranslator::~MouseTranslator() { keyboard_.set_mouse_handler({}); }

bool MouseTranslator::present() {
  // An unset optional means "not asked yet", so an answer of false is kept as well.
  if (!present_) present_ = keyboard_.platform().has_mouse();
  return *present_;
}

void MouseTranslator::set_speed(int threshold) {
  if (present()) speed_ = threshold;
}

void MouseTranslator::trap(int kind, std::span<const int> keys) {
  if (!present() || keys.empty()) return;
  // Keys missing from a short list read as 0, which clears an earlier direction key.
  auto key = [&](size_t i) { return i < keys.size() ? keys[i] : 0; };
  switch (kind) {
    case 0: keys_.left = key(0); break;
    case 1: keys_.right = key(0); break;
    case 2: keys_.middle = key(0); break;
    case 3:
      keys_.up = key(0);
      keys_.down = key(1);
      keys_.leftward = key(2);
      keys_.rightward = key(3);
      break;
    default: break;
  }
}

MouseMask MouseTranslator::mask() const {
  MouseMask m;
  m.left = keys_.left != 0;
  m.right = keys_.right != 0;
  m.middle = keys_.middle != 0;
  m.motion = keys_.up + keys_.down + keys_.leftward + keys_.rightward != 0;
  return m;
}

void MouseTranslator::trap_set() {
  if (!present()) return;
  registered_ = mask();
  // With no key assigned the mask is empty, and this switches the events off.
  keyboard_.platform().enable_mouse_events(!registered_.empty());
}

void MouseTranslator::trap_free() {
  if (!present()) return;
  registered_ = MouseMask{};
  keyboard_.platform().enable_mouse_events(false);
}

int MouseTranslator::feed(std::optional<int> rate) {
  if (rate) {
    rate_ = *rate < 0 ? 0 : *rate;
    // handle tests the counter for equality with the rate; a count left above a new, lower rate
    // would miss it and go on skipping.
    counter_ = 0;
  }
  return rate_;
}

void MouseTranslator::shutdown() {
  if (!present()) return;
  registered_ = MouseMask{};
  keyboard_.platform().enable_mouse_events(false);
}

void MouseTranslator::put(int key) {
  // 0 stands for "no key", so an unassigned direction puts nothing into the type-ahead.
  if (key != 0) keyboard_.stuff(key);
}

void MouseTranslator::translate_motion() {
  int dx = 0, dy = 0;
  keyboard_.platform().read_motion(dx, dy);
  const bool first = translated_ == 0;
  translated_ = 1;
  if (dx == 0 && dy == 0) return;
  if (std::abs(dx) >= std::abs(dy))
    put(dx > 0 ? keys_.rightward : keys_.leftward);
  else if (!first)
    put(dy > 0 ? keys_.down : keys_.up);
}

void MouseTranslator::handle(const MouseEvent& e) {
  // Only what was registered reaches the handler.
  const MouseMask& m = registered_;
  // A press whose button is not registered falls through, and the same event can still count as
  // motion.
  if (e.left && m.left) return put(keys_.left);
  if (e.right && m.right) return put(keys_.right);
  if (e.middle && m.middle) return put(keys_.middle);
  if (!e.moved || !m.motion) return;
  // With rate 2 the counter goes 0, 1, 2 over two skipped events and the third is translated; rate
  // 0 translates every motion event.
  if (counter_ != rate_) {
    ++counter_;
    return;
  }
  counter_ = 0;
  translate_motion();
}

Value ISMOUSE(MouseTranslator& m, Args) { return Value(m.present()); }

Value M_SPEED(MouseTranslator& m, Args a) {
  m.set_speed(args::whole(a, 1));
  return args::none();
}

Value MOUSETRAP(MouseTranslator& m, Args a) {
  int keys[4] = {0, 0, 0, 0};
  // The first argument is the kind, so at most four of the rest are keys. With the kind alone n is
  // 0, and trap ignores the empty span.
  const size_t n = a.size() < 2 ? 0 : std::min<size_t>(a.size() - 1, 4);
  for (size_t i = 0; i < n; ++i) keys[i] = args::whole(a, i + 2);
  m.trap(args::whole(a, 1), std::span<const int>(keys, n));
  return args::none();
}

Value M_TRAPSET(MouseTranslator& m, Args) {
  m.trap_set();
  return args::none();
}

Value M_TRAPFREE(MouseTranslator& m, Args) {
  m.trap_free();
  return args::none();
}

Value M_TRAPFEED(MouseTranslator& m, Args a) {
  std::optional<int> rate;
  if (!a.empty()) rate = args::whole(a, 1);
  return args::number(m.feed(rate));
}

}  // namespace qv
