// The type-ahead and key waiting.
#include "runtime/keyboard.h"

namespace qv {

// Typed and stuffed keys share one queue, which inkey and wait_key refill by a poll before taking
// its front key.
Keyboard::Keyboard(Platform& platform, Screen& screen) : platform_(platform), screen_(screen) {}

void Keyboard::set_typeahead(size_t n) {
  size_ = n;
  queue_.clear();
}

void Keyboard::stuff(int code) {
  if (queue_.size() < size_) queue_.push_back(code);
}

void Keyboard::clear() { queue_.clear(); }

bool Keyboard::poll() {
  while (auto k = platform_.read_key()) stuff(*k);
  return !queue_.empty();
}

int Keyboard::take() {
  // Needs a non-empty queue, so callers poll successfully first.
  lastkey_ = queue_.front();
  queue_.pop_front();
  return lastkey_;
}

int Keyboard::inkey() {
  if (!poll()) return 0;
  return take();
}

int Keyboard::wait_key() {
  while (!poll()) {
    // Shows pending output before blocking for input.
    screen_.present();
    platform_.wait(std::nullopt);
  }
  return take();
}

}  // namespace qv
