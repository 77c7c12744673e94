// The mouse-to-keystroke translator: mouse buttons and motion become keys in
// the type-ahead, so every keyboard wait finds them as if typed.
//
// One translator serves the program. It registers itself as the keyboard's
// mouse event handler; the platform delivers events only while the
// translator is switched on (M_TRAPSET with a non-empty event mask). For
// each event the handler gives at most one key: a left, right or middle
// press (in that order) gives that button's key; otherwise motion gives one
// key for the dominant direction of all motion since the last reading
// (|dx| = |dy| counts as sideways), after `feed rate` motion events have
// been skipped. A key that finds the type-ahead full is dropped.
//
// The first translated motion event after start-up gives no key when it is
// mainly vertical (a hand that just touches the mouse does not move the
// highlight); every later one is translated as above, and so is a first one
// that is sideways. On a terminal there is no double-speed threshold:
// M_SPEED only records the value.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "runtime/registry.h"
#include "runtime/value.h"
#include "ui/keyboard.h"

namespace qv {

// The events that reach the handler.
struct MouseMask {
  bool left = false;
  bool right = false;
  bool middle = false;
  bool motion = false;
  bool empty() const { return !left && !right && !middle && !motion; }
  bool operator==(const MouseMask&) const = default;
};

struct MouseKeys {
  int left = 0, right = 0, middle = 0;
  int up = 0, down = 0, leftward = 0, rightward = 0;
};

class MouseTranslator {
 public:
  explicit MouseTranslator(Keyboard& keyboard);
  ~MouseTranslator();
  MouseTranslator(const MouseTranslator&) = delete;
  MouseTranslator& operator=(const MouseTranslator&) = delete;

  // ISMOUSE: whether a mouse is present (asked once, then kept).
  bool present();
  // M_SPEED: records the threshold (motion units per second).
  void set_speed(int threshold);
  int speed() const { return speed_; }
  // MOUSETRAP: kind 0 left, 1 right, 2 middle button (keys[0]); kind 3 the
  // direction keys up, down, left, right (missing ones 0); any other kind
  // changes nothing. Takes effect at the next trap_set().
  void trap(int kind, std::span<const int> keys);
  // M_TRAPSET / M_TRAPFREE: switch translation on (for the events of the
  // event mask) and off. Keys already waiting stay.
  void trap_set();
  void trap_free();
  // M_TRAPFEED: with a rate (negative counts as 0), sets it and resets the
  // feed counter. Returns the rate.
  int feed(std::optional<int> rate);
  // The translator off at exit, whatever its state: called on every way out.
  void shutdown();

  // The event handler (registered with the keyboard).
  void handle(const MouseEvent& e);

  const MouseKeys& keys() const { return keys_; }
  // The mask the keys ask for, and the one registered by the last trap_set.
  MouseMask mask() const;
  MouseMask registered() const { return registered_; }

 private:
  void put(int key);
  void translate_motion();

  Keyboard& keyboard_;
  std::optional<bool> present_;
  int speed_ = 0;
  MouseKeys keys_;
  MouseMask registered_;
  int rate_ = 1;
  int counter_ = 0;
  int translated_ = 0;  // motion events translated since start-up (counts to 1)
};

// Frame forms.
Value ISMOUSE(MouseTranslator& m, Args a);
Value M_SPEED(MouseTranslator& m, Args a);
Value MOUSETRAP(MouseTranslator& m, Args a);
Value M_TRAPSET(MouseTranslator& m, Args a);
Value M_TRAPFREE(MouseTranslator& m, Args a);
Value M_TRAPFEED(MouseTranslator& m, Args a);

}  // namespace qv
