// The keyboard side of the runtime: the type-ahead and key waiting.
//
// The type-ahead is a first-in, first-out store of key codes. Keys reach it
// from the platform's keyboard (at every key poll) and from the runtime's
// stuffing services; a key that finds it full is dropped.
#pragma once

#include <cstddef>
#include <deque>

#include "platform/platform.h"
#include "runtime/screen.h"

namespace qv {

class Keyboard {
 public:
  Keyboard(Platform& platform, Screen& screen);

  // SET TYPEAHEAD TO n (0: no type-ahead). Empties the type-ahead.
  void set_typeahead(size_t n);
  size_t typeahead_size() const { return size_; }
  size_t waiting() const { return queue_.size(); }
  // Adds a key behind the waiting ones; dropped when the type-ahead is full.
  void stuff(int code);
  // KEYBOARD "": empties the type-ahead.
  void clear();

  // INKEY(): the next key, or 0 at once when none is waiting.
  int inkey();
  // Waits until a key is waiting and returns it.
  int wait_key();
  // LASTKEY(): the last key taken from the keyboard by any service.
  int lastkey() const { return lastkey_; }

 private:
  // The key poll: moves typed keys into the type-ahead; true when a key waits.
  bool poll();
  int take();

  Platform& platform_;
  Screen& screen_;
  std::deque<int> queue_;
  size_t size_ = 16;
  int lastkey_ = 0;
};

}  // namespace qv
