// The type-ahead, the key poll and key waiting.
#include "ui/keyboard.h"

#include <algorithm>
#include <cmath>

#include "platform/keys.h"
#include "platform/ticks.h"
#include "runtime/failure.h"

namespace qv {
namespace {

// A code the platform may type: any valid key, the terminal's Ctrl-C, and a
// character that has no form on the screen.
bool typed_key_code(int code) {
  return valid_key_code(code) || code == key::kTerminalCtrlC || code == key::kForeignChar;
}

// Whether a wait delivers `code`: a character with no form on the screen
// only to the waits that ask for it (`foreign`).
bool delivered(int code, bool foreign) { return foreign || code != key::kForeignChar; }

// Puts the cursor back where it was when a nested procedure (hot key, idle
// expression) returns, also when it leaves by an exception.
class CursorKeeper {
 public:
  explicit CursorKeeper(Display& s)
      : s_(s), row_(s.buffer().cursor_row()), col_(s.buffer().cursor_col()) {}
  ~CursorKeeper() { s_.move_cursor(row_, col_); }
  CursorKeeper(const CursorKeeper&) = delete;
  CursorKeeper& operator=(const CursorKeeper&) = delete;

 private:
  Display& s_;
  int row_;
  int col_;
};

}  // namespace

uint32_t day_ticks_between(uint32_t earlier, uint32_t later) {
  if (later >= earlier) return later - earlier;
  return ticks::kPerDay - earlier + later;
}

Keyboard::Keyboard(Platform& platform, Display& screen, Registry& registry, const ProcStack& procs)
    : platform_(platform), screen_(screen), registry_(registry), procs_(procs) {}

// --- Type-ahead ---

void Keyboard::set_typeahead(size_t n) {
  size_ = n;
  queue_.clear();
  ahead_.clear();
  direct_.reset();
}

size_t Keyboard::waiting() const {
  return ahead_.size() + queue_.size() + pushed_.size() + (direct_ ? 1 : 0);
}

void Keyboard::stuff(int code) {
  if (valid_key_code(code) && queue_.size() < size_) queue_.push_back(code);
}

void Keyboard::stuff_text(std::string_view text) {
  for (const char c : text) stuff(static_cast<unsigned char>(c));
}

void Keyboard::stuff_ahead(std::string_view text) {
  for (const char c : text) ahead_.push_back(static_cast<unsigned char>(c));
}

void Keyboard::push_ahead(int code) {
  // Ahead of the picker's moves too: it is read next.
  if (typed_key_code(code)) ahead_.push_front(code);
}

void Keyboard::clear() {
  queue_.clear();
  ahead_.clear();
  pushed_.clear();
  direct_.reset();
}

void Keyboard::keyboard(std::string_view text) {
  clear();
  for (const char c : text) pushed_.push_back(static_cast<unsigned char>(c));
}

bool Keyboard::key_waiting(bool foreign) const {
  auto any = [foreign](const std::deque<int>& keys) {
    return std::any_of(keys.begin(), keys.end(),
                       [foreign](int c) { return delivered(c, foreign); });
  };
  return any(ahead_) || !pushed_.empty() || (direct_ && delivered(*direct_, foreign)) ||
         any(queue_);
}

std::optional<int> Keyboard::next_waiting() const {
  if (!ahead_.empty()) return ahead_.front();
  if (!pushed_.empty()) return pushed_.front();
  if (direct_) return direct_;
  if (!queue_.empty()) return queue_.front();
  return std::nullopt;
}

void Keyboard::drop_next() {
  if (!ahead_.empty())
    ahead_.pop_front();
  else if (!pushed_.empty())
    pushed_.pop_front();
  else if (direct_)
    direct_.reset();
  else if (!queue_.empty())
    queue_.pop_front();
}

bool Keyboard::drop_foreign_chars() {
  bool dropped = false;
  for (auto next = next_waiting(); next && *next == key::kForeignChar; next = next_waiting()) {
    drop_next();
    dropped = true;
  }
  return dropped;
}

// --- The key poll ---

bool Keyboard::poll(bool foreign) {
  if (int sig = platform_.pending_signal()) throw Terminated{sig};
  // A handler that waits for keys itself must not run the hooks again.
  if (!in_hooks_) {
    in_hooks_ = true;
    try {
      service_ticks();
    } catch (...) {
      in_hooks_ = false;
      throw;
    }
    in_hooks_ = false;
  }
  // Characters with no form that a wait not asking for them meets first
  // are gone, as if never typed: they do not turn up in a later entry.
  move_input();
  while (!foreign && drop_foreign_chars()) move_input();
  if (key_waiting(foreign)) {
    idle_.idle_start.reset();
    return true;
  }
  if (size_ > 0) idle_check();
  return false;
}

void Keyboard::service_ticks() {
  if (tick_hooks_.empty()) return;
  const uint32_t now = platform_.ticks();
  // By index: a handler may add or remove handlers while it runs.
  for (size_t i = 0; i < tick_hooks_.size(); ++i) {
    TickHook& hook = tick_hooks_[i];
    if (!hook.handler || (hook.last == now && !hook.due_now)) continue;
    const uint32_t elapsed = std::max<uint32_t>(day_ticks_between(hook.last, now), 1);
    hook.last = now;
    hook.due_now = false;
    TickHandler h = tick_hooks_[i].handler;  // a copy outlives a removal inside the call
    std::optional<uint32_t> next = h(now, elapsed);
    if (i < tick_hooks_.size()) tick_hooks_[i].next = next;
  }
  std::erase_if(tick_hooks_, [](const TickHook& t) { return !t.handler; });
}

// Keys typed and mouse events, in the order they arrived: the mouse
// handler's keys for a click land behind the keys typed before it.
void Keyboard::move_input() {
  if (size_ == 0) {
    // Without a type-ahead the keyboard is asked directly, one key at a time.
    while (!direct_) {
      if (take_mouse_event()) continue;
      auto k = platform_.read_key();
      if (!k) break;
      if (typed_key_code(*k)) direct_ = *k;
    }
    return;
  }
  for (;;) {
    if (take_mouse_event()) continue;
    // Keys stay in the platform while the type-ahead is full, so none is lost.
    if (queue_.size() >= size_) break;
    auto k = platform_.read_key();
    if (!k) break;
    type_in(*k);
  }
}

// The next mouse event, when it came before the next key, through the
// mouse handler; false when there is none (or the hooks are running).
bool Keyboard::take_mouse_event() {
  if (in_hooks_) return false;
  auto e = platform_.read_mouse_event();
  if (!e) return false;
  if (!mouse_handler_) return true;
  in_hooks_ = true;
  try {
    mouse_handler_(*e);
  } catch (...) {
    in_hooks_ = false;
    throw;
  }
  in_hooks_ = false;
  return true;
}

void Keyboard::type_in(int code) {
  if (typed_key_code(code) && queue_.size() < size_) queue_.push_back(code);
}

void Keyboard::idle_check() {
  if (idle_.due(platform_.ticks())) fire_idle();
}

void Keyboard::fire_idle() {
  if (idle_.expression.empty()) return;
  Value result;
  {
    CursorKeeper keep(screen_);
    // Disarmed while the expression runs, so waits inside it do not fire it
    // again; armed again with a new idle period however it ends.
    struct Rearm {
      IdleTimer& t;
      ~Rearm() {
        t.armed = true;
        t.idle_start.reset();
      }
    } rearm{idle_};
    idle_.armed = false;
    const Procedure* proc = registry_.find(Registry::call_name(idle_.expression));
    if (proc) result = (*proc)(Args{});
  }
  if (result.is_logical() && !result.logical() && idle_.key != 0) stuff(idle_.key);
}

int Keyboard::take(bool foreign) {
  std::optional<int> next = next_waiting();
  for (; next && !delivered(*next, foreign); next = next_waiting()) drop_next();
  if (!next) return 0;
  drop_next();
  int code = *next;
  ctrl_c_ = code == key::kTerminalCtrlC;
  if (ctrl_c_) code = key::kPgDn;
  lastkey_ = code;
  return code;
}

std::optional<uint32_t> Keyboard::next_hook_wake(uint32_t now) const {
  std::optional<uint32_t> best;
  for (const TickHook& t : tick_hooks_) {
    if (!t.handler || !t.next) continue;
    const uint32_t gone = day_ticks_between(t.last, now);
    const uint32_t left = *t.next > gone ? *t.next - gone : 1;
    if (!best || left < *best) best = left;
  }
  return best;
}

void Keyboard::sleep(std::optional<uint32_t> limit) {
  if (key_waiting() || (limit && *limit == 0)) return;
  if (!in_hooks_ && std::any_of(tick_hooks_.begin(), tick_hooks_.end(),
                                [](const TickHook& t) { return t.due_now; })) {
    in_hooks_ = true;
    struct Leave {
      bool& flag;
      ~Leave() { flag = false; }
    } leave{in_hooks_};
    service_ticks();
  }
  const uint32_t now = platform_.ticks();
  // The idle period that a firing left open begins with this idle moment,
  // as it would at the next poll.
  if (size_ > 0 && idle_.armed && idle_.ticks > 0 && !idle_.idle_start) idle_.idle_start = now;
  std::optional<uint32_t> wake = limit;
  auto earliest = [&wake](std::optional<uint32_t> t) {
    if (t && (!wake || *t < *wake)) wake = std::max<uint32_t>(*t, 1);
  };
  earliest(next_hook_wake(now));
  if (size_ > 0) earliest(idle_.ticks_until_due(now));
  screen_.present();
  platform_.wait(wake);
}

// --- Reading keys ---

int Keyboard::inkey() { return poll() ? take() : 0; }

int Keyboard::inkey(double seconds) {
  if (!(seconds > 0)) return read(KeyWait{false, {}});
  const double t = std::min(std::round(seconds * ticks::kPerSecond), 4.0e9);
  return read(KeyWait{false, {}}, std::max<uint32_t>(1, static_cast<uint32_t>(t)));
}

int Keyboard::wait_key() { return read(KeyWait{false, {}}); }

int Keyboard::read(const KeyWait& w, std::optional<uint32_t> limit) {
  const uint32_t start = platform_.ticks();
  for (;;) {
    if (!poll(w.foreign_chars)) {
      if (!limit) {
        sleep(std::nullopt);
        continue;
      }
      const uint32_t gone = day_ticks_between(start, platform_.ticks());
      if (gone >= *limit) return 0;
      sleep(*limit - gone);
      continue;
    }
    const int code = take(w.foreign_chars);
    if (w.hot_keys && (run_hot_key(code, w.variable) || type_function_key(code))) continue;
    return code;
  }
}

std::string Keyboard::input_char(const KeyWait& w) {
  const int code = read(w);
  const char ch = static_cast<char>(code & 0xFF);
  if (code >= 32 && code <= 255) screen_.qqout(std::string_view(&ch, 1));
  return std::string(1, ch);
}

bool Keyboard::run_hot_key(int code, std::string_view variable) {
  const std::string* name = bindings_.hot_key(code);
  if (!name) return false;
  const Procedure* proc = registry_.find(*name);
  if (!proc) return false;
  CursorKeeper keep(screen_);
  const ProcStack::Place caller = procs_.current();
  const Value args[] = {Value(caller.name), Value::number(caller.line), Value(variable)};
  (*proc)(Args(args));
  return true;
}

bool Keyboard::type_function_key(int code) {
  const std::string* text = bindings_.function_text(code);
  if (!text) return false;
  for (auto it = text->rbegin(); it != text->rend(); ++it)
    pushed_.push_front(static_cast<unsigned char>(*it));
  return true;
}

// --- Hooks ---

int Keyboard::add_tick_handler(TickHandler handler) {
  const int id = next_hook_id_++;
  tick_hooks_.push_back(TickHook{id, std::move(handler), platform_.ticks(), 1});
  return id;
}

void Keyboard::tick_now(int id) {
  for (TickHook& t : tick_hooks_)
    if (t.id == id && t.handler) t.due_now = true;
}

void Keyboard::remove_tick_handler(int id) {
  for (TickHook& t : tick_hooks_)
    if (t.id == id) t.handler = nullptr;
  if (!in_hooks_) std::erase_if(tick_hooks_, [](const TickHook& t) { return !t.handler; });
}

}  // namespace qv
