// A tiny program for the pty tests: the terminal platform showing a screen
// with the last key typed. Keys: q ends normally, a aborts, t lets an
// exception escape, x calls exit(3), h hangs without looking at signals. A terminating signal ends
// it with status 100 + the signal, after shutdown(), as the runtime does at its next key poll.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/terminal.h"
#include "platform/terminal/settings.h"

namespace {

void say(qv::ScreenBuffer& s, int row, const std::string& text) {
  for (size_t c = 0; c < 80; ++c)
    s.put(row, static_cast<int>(c), static_cast<uint8_t>(c < text.size() ? text[c] : ' '), 0x1F);
}

}  // namespace

int main() {
  qv::TerminalPlatform p(qv::term::settings_from_environment());
  qv::ScreenBuffer s(25, 80);
  for (int r = 0; r < 25; ++r) say(s, r, "");
  say(s, 0, "PTY CHILD READY");
  for (int c = 0; c < 20; ++c) s.put(1, c, 0xCD, 0x1E);
  s.set_cursor_visible(false);
  p.enable_mouse_events(true);
  for (;;) {
    if (int sig = p.pending_signal()) {
      p.shutdown();
      return 100 + sig;
    }
    p.present(s);
    auto k = p.read_key();
    if (!k) {
      p.wait(std::nullopt);
      continue;
    }
    switch (*k) {
      case 'q': p.shutdown(); return 0;
      case 'a': std::abort();
      case 't': throw std::runtime_error("escaped");
      case 'x': std::exit(3);
      case 'h':
        say(s, 3, "HANGING");
        p.present(s);
        for (;;) ::pause();
      default: say(s, 3, "KEY " + std::to_string(*k) + ";"); break;
    }
  }
}
