// The host platform: what the runtime needs of the machine it runs on.
//
// One interface, two implementations: the terminal platform (a VT-compatible
// tty and the wall clock) and the headless platform (tests: a virtual clock,
// scripted keys and mouse events). The runtime is single-threaded; it polls
// the platform for keys and mouse events and asks it to wait when there is
// nothing to do. Keys arrive already translated into the runtime's key codes
// (platform/keys.h); mouse motion arrives in mickeys, 8 to a character cell.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/screen_buffer.h"

namespace qv {

// A calendar date as the host clock gives it.
struct CivilDate {
  int year = 1991;
  int month = 3;
  int day = 7;
  bool operator==(const CivilDate&) const = default;
};

// One mouse event: the buttons pressed with it and whether the mouse moved.
struct MouseEvent {
  bool left = false;
  bool right = false;
  bool middle = false;
  bool moved = false;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Screen geometry and kind, fixed for the run: 25, 43 or 50 rows of 80.
  virtual int rows() const = 0;
  virtual int cols() const = 0;
  virtual bool is_color() const = 0;

  // Ticks since midnight (platform/ticks.h) and today's date.
  virtual uint32_t ticks() = 0;
  virtual CivilDate today() = 0;

  // Makes the screen show `screen` (cells and cursor). Cheap when nothing changed.
  virtual void present(const ScreenBuffer& screen) = 0;
  // One step of an animation that the program draws without a pause: the
  // next present() follows at once. A platform that shows the screen to a
  // person may leave it out, since what follows overwrites it before anyone
  // could see it; the headless platform keeps every step.
  virtual void present_step(const ScreenBuffer& screen) { present(screen); }

  // Keys and mouse events come out in the order they arrived: read_key()
  // gives nothing while a mouse event that came before the next key waits,
  // and read_mouse_event() nothing while a key that came before the next
  // event waits. Reading both in turn until neither gives anything takes
  // all input in arrival order.
  //
  // The next key typed, as a runtime key code; nullopt when none is waiting.
  virtual std::optional<int> read_key() = 0;

  // Sleeps until input may be waiting or `max_ticks` ticks have passed
  // (nullopt: no limit). May return early; callers poll again.
  virtual void wait(std::optional<uint32_t> max_ticks) = 0;

  // Mouse: presence, events, and the motion counters since the last reading.
  // Events arrive only while enabled; the counters run regardless.
  virtual bool has_mouse() = 0;
  virtual void enable_mouse_events(bool on) = 0;
  virtual std::optional<MouseEvent> read_mouse_event() = 0;
  virtual void read_motion(int& dx, int& dy) = 0;

  // Prints the screen; false when the printer cannot take it.
  virtual bool print_screen(const ScreenBuffer& screen) = 0;

  // A termination signal that arrived (SIGHUP, SIGINT, SIGTERM), or 0.
  virtual int pending_signal() { return 0; }

  // Leaves the screen as a person expects after the program ends (the
  // terminal back in cooked mode, cursor visible, on the last row).
  virtual void shutdown() {}
};

}  // namespace qv
