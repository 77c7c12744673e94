// The keyboard side of the runtime: the type-ahead, the key poll with its
// hooks and idle timer, hot keys, function-key texts and key waiting.
//
// The type-ahead is a first-in, first-out store of key codes. Keys reach it
// from the platform's keyboard (at every key poll), from the mouse handler
// and from the stuffing services; a key that finds it full is dropped. Text
// given with KEYBOARD, and the text a function key types, is read before the
// type-ahead. Valid key codes run from kLowestKey to 255 (function keys are
// negative); anything else is dropped where it would enter. A character with
// no form on the screen (key::kForeignChar) enters only from the platform
// and reaches only the waits that ask for it. The terminal's
// Ctrl-C (key::kTerminalCtrlC) enters only from the platform: it waits in the
// type-ahead as itself and is taken as PgDn (3), the PC code of Ctrl-C, with
// a note that it came as Ctrl-C (last_was_ctrl_c) for the entries that are
// abandoned with it.
//
// The program is single-threaded: what ran "asynchronously" on the PC runs
// from the key poll. Every poll first checks for a termination signal
// (throwing Terminated), then runs the tick handlers of higher layers (such
// as the clock), then takes the platform's typed keys and mouse events in
// the order they arrived (each mouse event through the mouse handler, whose
// keys so land behind the keys typed before it), then looks at the
// type-ahead, and when no key waits runs the idle check. A wait that
// finds nothing presents the screen and sleeps in the platform until the
// earliest of: the next tick a handler needs, the idle timer's firing
// point, the wait's own limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "runtime/failure.h"
#include "runtime/registry.h"
#include "ui/display.h"
#include "ui/idle_timer.h"
#include "ui/key_bindings.h"

namespace qv {

inline constexpr int kLowestKey = -99;
constexpr bool valid_key_code(int code) { return code >= kLowestKey && code <= 255; }

// A tick handler: called from the key poll with the tick count and the
// ticks elapsed since its last call (only when at least one tick passed).
// It returns the number of ticks from now until it next has work, or
// nullopt when it has none planned; waits sleep no longer than that.
using TickHandler = std::function<std::optional<uint32_t>(uint32_t now, uint32_t elapsed)>;
// The mouse event handler: called from the key poll for each event the
// platform delivers.
using MouseHandler = std::function<void(const MouseEvent&)>;

// How a keyboard wait treats the keys it reads.
struct KeyWait {
  // Hot keys run their procedures and function keys type their texts.
  bool hot_keys = true;
  // The variable being edited, passed to hot-key procedures ("" for none).
  std::string_view variable = {};
  // A character with no form on the screen (key::kForeignChar) is delivered;
  // otherwise it is dropped.
  bool foreign_chars = false;
};

class Keyboard {
 public:
  // Hot keys and the idle timer's expression find their procedures in
  // `registry`; a hot-key procedure is told the procedure running in `procs`.
  Keyboard(Platform& platform, Display& screen, Registry& registry, const ProcStack& procs);

  // --- Type-ahead ---
  // SET TYPEAHEAD TO n (0: no type-ahead; 16 until changed). Empties it.
  void set_typeahead(size_t n);
  size_t typeahead_size() const { return size_; }
  // Keys waiting to be read: KEYBOARD text and the type-ahead.
  size_t waiting() const;
  // Adds a key behind the waiting ones; dropped when the type-ahead is full,
  // when there is none, or when `code` is no valid key code.
  void stuff(int code);
  // Each byte of `text` as the key of its character code.
  void stuff_text(std::string_view text);
  // The moves a service's callback makes for the key just read (the list
  // picker's Home, End, wrap-around and letter jump): each byte of `text`
  // as a key, read before every key still waiting, KEYBOARD text included,
  // so that the keys typed after it act on the item it moved to. They are
  // never dropped for a full type-ahead.
  void stuff_ahead(std::string_view text);
  // Puts a key ahead of every waiting key, so that it is read next (a
  // hot-key procedure that must end the wait it interrupted, before the
  // keys typed after the hot key are read). The platform's own codes
  // (kTerminalCtrlC, kForeignChar) may be put back too.
  void push_ahead(int code);
  // KEYBOARD "": empties the type-ahead and any KEYBOARD text.
  void clear();
  // KEYBOARD text: empties the type-ahead; `text` is read next, byte by byte.
  void keyboard(std::string_view text);
  // Whether a key waits now (no poll); a character with no form on the
  // screen counts only with `foreign`.
  bool key_waiting(bool foreign = false) const;

  // --- The key poll ---
  // One poll, as described above; true when a key is waiting. Without
  // `foreign`, characters with no form on the screen (key::kForeignChar)
  // that wait ahead of every other key are dropped.
  bool poll(bool foreign = false);
  // Takes the next waiting key (KEYBOARD text first) and makes it the last
  // key; 0 when none waits. Without `foreign`, the characters with no form
  // before it are dropped; with it, such a character is taken as
  // key::kForeignChar, which LASTKEY() then gives.
  int take(bool foreign = false);
  // Sleeps in the platform until something may be due (see above); returns
  // at once when a key waits or `limit` is 0.
  void sleep(std::optional<uint32_t> limit);

  // --- Reading keys ---
  // INKEY(): the next key, or 0 at once when none is waiting.
  int inkey();
  // INKEY(n): waits up to n seconds (fractions allowed; 0 or less: no
  // limit) and returns the key, 0 on time-out. Hot keys do not run here.
  int inkey(double seconds);
  // Waits until a key is waiting and returns it; hot keys do not run.
  int wait_key();
  // The key service of the interactive services (field editor, list picker,
  // text viewer, single-key input): waits up to `limit` ticks (nullopt: no
  // limit) and returns the key, 0 on time-out; with `w.hot_keys`, hot keys
  // run their procedures and function keys type their texts meanwhile.
  int read(const KeyWait& w = {}, std::optional<uint32_t> limit = std::nullopt);
  // Single-key input: waits for one key (hot keys run), writes its
  // character at the cursor when it is printable, and returns the character
  // (the code's low eight bits) as a one-character string.
  std::string input_char(const KeyWait& w = {});
  // When `code` is bound to a procedure that the registry has: notes the
  // cursor, calls it with (calling procedure's name, line, variable), puts
  // the cursor back and returns true. A binding whose procedure does not
  // exist counts as none.
  bool run_hot_key(int code, std::string_view variable);
  // When `code` has a function-key text: puts the text ahead of every
  // waiting key and returns true.
  bool type_function_key(int code);

  // LASTKEY(): the last key taken from the keyboard by any service.
  int lastkey() const { return lastkey_; }
  void set_lastkey(int code) {
    lastkey_ = code;
    ctrl_c_ = false;
  }
  // The last key taken was the terminal's Ctrl-C (LASTKEY() says PgDn).
  bool last_was_ctrl_c() const { return ctrl_c_; }
  // Insert mode of the field editor and the text viewer (READINSERT, Ins).
  bool insert_mode() const { return insert_mode_; }
  void set_insert_mode(bool on) { insert_mode_ = on; }

  // --- Hot keys and function keys ---
  // SET KEY code TO procedure ("" removes); false when 33 bindings exist.
  bool set_key(int code, std::string_view procedure) { return bindings_.set_key(code, procedure); }
  // SET FUNCTION n TO text.
  bool set_function(int n, std::string_view text) { return bindings_.set_function(n, text); }
  const KeyBindings& bindings() const { return bindings_; }

  // --- Idle timer ---
  // TIMEOUT(ticks, expression [, key]).
  void set_timeout(uint32_t ticks, std::string_view expression, std::optional<int> key) {
    idle_.set(ticks, expression, key);
  }
  const IdleTimer& idle_timer() const { return idle_; }

  // --- Hooks of higher layers ---
  // Registers a tick handler; it is first called once a tick has passed.
  // Returns an id for remove_tick_handler.
  int add_tick_handler(TickHandler handler);
  void remove_tick_handler(int id);
  // Makes the next poll call the handler as if a tick had just passed (the
  // tick source's phase is ours: a handler that has just been given work,
  // such as a clock put on the screen, shows it without waiting a tick).
  void tick_now(int id);
  // The mouse event handler (an empty function: none; events are then
  // read and dropped).
  void set_mouse_handler(MouseHandler handler) { mouse_handler_ = std::move(handler); }

  Platform& platform() { return platform_; }
  Display& screen() { return screen_; }

 private:
  struct TickHook {
    int id;
    TickHandler handler;
    uint32_t last;                 // tick count at the last call
    std::optional<uint32_t> next;  // ticks after `last` until its next work
    bool due_now = false;          // tick_now: called at the next poll
  };
  void service_ticks();
  void move_input();
  bool take_mouse_event();
  void type_in(int code);
  std::optional<int> next_waiting() const;
  void drop_next();
  bool drop_foreign_chars();
  void idle_check();
  void fire_idle();
  std::optional<uint32_t> next_hook_wake(uint32_t now) const;

  Platform& platform_;
  Display& screen_;
  Registry& registry_;
  const ProcStack& procs_;
  std::deque<int> queue_;
  std::deque<int> ahead_;      // stuff_ahead: read before everything else
  std::deque<int> pushed_;     // KEYBOARD text and function-key texts
  std::optional<int> direct_;  // the key read while there is no type-ahead
  size_t size_ = 16;
  int lastkey_ = 0;
  bool ctrl_c_ = false;
  bool insert_mode_ = false;
  KeyBindings bindings_;
  IdleTimer idle_;
  std::vector<TickHook> tick_hooks_;
  int next_hook_id_ = 1;
  bool in_hooks_ = false;
  MouseHandler mouse_handler_;
};

// Ticks from `earlier` to `later` on the since-midnight count, across
// midnight (both below a day's ticks).
uint32_t day_ticks_between(uint32_t earlier, uint32_t later);

}  // namespace qv
