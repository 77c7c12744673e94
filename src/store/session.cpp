// The session: runtime, public variables, clock and mouse translator.
#include "store/session.h"

namespace qv {

Session::Session(Runtime& r, Publics& p) : rt(r), pub(p), mouse(r.keyboard) {
  clock_hook_ = rt.keyboard.add_tick_handler([this](uint32_t now, uint32_t elapsed) {
    clock.on_ticks(rt.display, now, elapsed);
    return clock.ticks_to_next_change();
  });
}

void Session::start_clock(int row, int col, uint8_t attr) {
  clock.start(row, col, attr);
  rt.keyboard.tick_now(clock_hook_);
}

Session::~Session() { rt.keyboard.remove_tick_handler(clock_hook_); }

}  // namespace qv
