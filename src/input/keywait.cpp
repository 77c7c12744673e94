// Key waiting and keystroke stuffing.
#include "input/keywait.h"

#include "routines/arguments.h"

namespace qv {
namespace {

// One step of WAITKEY: the key waiting, or 0; a hot key runs and the step
// begins again.
int step(Keyboard& kb) {
  for (;;) {
    kb.set_lastkey(0);
    if (!kb.poll()) return 0;
    const int key = kb.take();
    if (!kb.run_hot_key(key, "")) return key;
  }
}

}  // namespace

int waitkey(Keyboard& kb, std::optional<int> ticks) {
  if (!ticks) return step(kb);
  const uint32_t limit = static_cast<uint16_t>(*ticks);
  uint32_t last = kb.platform().ticks();
  uint32_t counted = 0;
  for (;;) {
    if (const int key = step(kb)) return key;
    if (limit != 0) {
      // Ticks that passed during a long step (a hot-key procedure) count too.
      const uint32_t now = kb.platform().ticks();
      counted += day_ticks_between(last, now);
      last = now;
      if (counted >= limit) return 0;
      kb.sleep(limit - counted);
    } else {
      kb.sleep(std::nullopt);
    }
  }
}

void strstuff(Keyboard& kb, std::string_view text) { kb.stuff_text(text); }

void timeout(Keyboard& kb, int32_t ticks, std::string_view expression, std::optional<int> key) {
  kb.set_timeout(static_cast<uint32_t>(ticks), expression, key);
}

Value WAITKEY(Keyboard& kb, Args a) {
  std::optional<int> ticks;
  if (!a.empty()) ticks = args::whole(a, 1);
  return args::number(waitkey(kb, ticks));
}

Value STRSTUFF(Keyboard& kb, Args a) {
  strstuff(kb, args::text(a, 1));
  return args::none();
}

Value TIMEOUT(Keyboard& kb, Args a) {
  std::optional<int> key;
  if (a.size() >= 3) key = args::whole(a, 3);
  timeout(kb, args::long_whole(a, 1), args::text(a, 2), key);
  return args::none();
}

}  // namespace qv
