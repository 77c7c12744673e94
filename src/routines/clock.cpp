// The on-screen clock.
#include "routines/clock.h"

namespace qv {

std::string clock_text(uint32_t t, bool colon) {
  // Works in pairs of ticks: an hour is 32772 pairs (65544 ticks) and a minute 1092 ticks, so the
  // last 24 ticks of a full hour give minute 60. At t = 1573039, hour is 23 and minute 60, shown
  // as "12:00 am".
  const uint32_t h = t / 2;
  const uint32_t hour = h / 32772;
  const uint32_t minute = (2 * (h % 32772)) / 1092;
  bool pm = hour >= 12;
  uint32_t shown = hour % 12;
  if (shown == 0) shown = 12;
  uint32_t min_shown = minute;
  if (minute >= 60) {
    // The last ticks of an hour compute as minute 60: the next hour, 00.
    min_shown = 0;
    // 12 wraps to 1 without touching am/pm; only reaching 12 switches it.
    shown = shown % 12 + 1;
    if (shown == 12) pm = !pm;
  }
  std::string out(8, ' ');
  if (shown >= 10) out[0] = static_cast<char>('0' + shown / 10);
  out[1] = static_cast<char>('0' + shown % 10);
  out[2] = colon ? ':' : ' ';
  out[3] = static_cast<char>('0' + min_shown / 10);
  out[4] = static_cast<char>('0' + min_shown % 10);
  out[6] = pm ? 'p' : 'a';
  out[7] = 'm';
  return out;
}

void Clock::start(int row, int col, uint8_t attr) {
  row_ = row;
  col_ = col;
  attr_ = attr;
  countdown_ = 1;
  colon_ = true;  // flips to blank at the first recomputation
  installed_ = true;
}

void Clock::on_ticks(Display& screen, uint32_t t, uint32_t elapsed) {
  if (!installed_ || elapsed == 0) return;
  if (elapsed >= countdown_) {
    // Catches up after a late service: countdown 5 and elapsed 45 leave 40, so 3 recomputations
    // were due, the colon flips once and the next is 14 ticks off.
    const uint32_t after = elapsed - countdown_;
    const uint32_t recomputations = 1 + after / 18;
    if (recomputations % 2) colon_ = !colon_;
    countdown_ = 18 - after % 18;
    text_ = clock_text(t, colon_);
  } else {
    countdown_ -= elapsed;
  }
  // Written even when the text is unchanged, so output that covered the cells is replaced at the
  // next service.
  screen.put_cells(row_, col_, text_, attr_);
}

std::optional<uint32_t> Clock::ticks_to_next_change() const {
  if (!installed_) return std::nullopt;
  return countdown_;
}

}  // namespace qv
