// The trivial menu of trivial_screen.c drawn through the terminal platform,
// with a running clock: what the platform itself costs the runner. The
// screen buffer is redrawn whole at every step, as the runtime does; the
// platform's renderer writes only what changed. The program wakes when the
// clock's text can change (every 18 ticks), or with --every-tick at every
// timer tick (18.2 a second), the most the runner's tick chain could ask.
// Down moves the highlight, Esc ends.
#include <string>

#include "platform/keys.h"
#include "platform/terminal.h"
#include "platform/terminal/settings.h"

namespace {

void text(qv::ScreenBuffer& s, int row, int col, const std::string& t, uint8_t attr) {
  for (size_t i = 0; i < t.size(); ++i)
    s.put(row, col + static_cast<int>(i), static_cast<uint8_t>(t[i]), attr);
}

void draw(qv::ScreenBuffer& s, int selected, uint32_t ticks) {
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) s.put(r, c, ' ', 0x1F);
  text(s, 2, 32, "Main menu", 0x1F);
  for (int i = 0; i < 12; ++i) {
    std::string item = " Item number " + std::to_string(i + 1);
    item.resize(20, ' ');
    text(s, 5 + i, 30, item, i == selected ? 0x70 : 0x1F);
  }
  const uint32_t h = ticks / 2 / 32772;
  const uint32_t m = (2 * ((ticks / 2) % 32772)) / 1092;
  const uint32_t sec = static_cast<uint32_t>(ticks / 18.2065) % 60;
  char clock[16];
  std::snprintf(clock, sizeof clock, "%2u%c%02u %s", h % 12 == 0 ? 12 : h % 12, sec % 2 ? ':' : ' ',
                m % 60, h >= 12 ? "pm" : "am");
  text(s, 0, 68, clock, 0x1E);
}

}  // namespace

int main(int argc, char** argv) {
  const bool every_tick = argc > 1 && std::string(argv[1]) == "--every-tick";
  qv::TerminalPlatform p(qv::term::settings_from_environment());
  qv::ScreenBuffer s(25, 80);
  s.set_cursor_visible(false);
  int selected = 0;
  for (;;) {
    if (p.pending_signal()) break;
    draw(s, selected, p.ticks());
    p.present(s);
    auto k = p.read_key();
    if (!k) {
      p.wait(every_tick ? 1 : 18);
      continue;
    }
    if (*k == qv::key::kEsc) break;
    if (*k == qv::key::kDown && selected < 11) ++selected;
    if (*k == qv::key::kUp && selected > 0) --selected;
  }
  p.shutdown();
  return 0;
}
