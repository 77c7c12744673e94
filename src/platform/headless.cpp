// The headless platform's virtual clock and scripted input.
#include "platform/headless.h"

#include <algorithm>

#include "platform/ticks.h"

namespace qv {

HeadlessPlatform::HeadlessPlatform(int rows, int cols, bool color)
    : rows_(rows), cols_(cols), color_(color), shown_(rows, cols) {}

int HeadlessPlatform::pending_signal() {
  if (signal_time_ && *signal_time_ <= now_) {
    signal_ = scheduled_signal_;
    signal_time_.reset();
  }
  return signal_;
}

uint8_t HeadlessPlatform::shown_attr(int row, int col) const {
  return shown_.contains(row, col) ? shown_.attr(row, col) : 0;
}

uint32_t HeadlessPlatform::ticks() {
  return static_cast<uint32_t>((start_ticks_ + now_) % ticks::kPerDay);
}

void HeadlessPlatform::present(const ScreenBuffer& screen) {
  shown_ = screen;
  if (record_frames_) frames_.push_back(screen);
}

void HeadlessPlatform::key_at(uint64_t at, int code) {
  // Keep the script ordered by time; equal times keep the order of scripting.
  auto pos = std::upper_bound(keys_.begin(), keys_.end(), at,
                              [](uint64_t t, const ScriptedKey& k) { return t < k.at; });
  keys_.insert(pos, ScriptedKey{at, next_seq_++, code});
}

void HeadlessPlatform::type(std::string_view text) {
  for (char c : text) key(static_cast<unsigned char>(c));
}

void HeadlessPlatform::type_at(uint64_t at, std::string_view text) {
  for (char c : text) key_at(at, static_cast<unsigned char>(c));
}

void HeadlessPlatform::mouse_at(uint64_t at, MouseEvent e, int dx, int dy) {
  auto pos = std::upper_bound(mouse_script_.begin(), mouse_script_.end(), at,
                              [](uint64_t t, const ScriptedMouse& m) { return t < m.at; });
  mouse_script_.insert(pos, ScriptedMouse{at, next_seq_++, e, dx, dy});
}

void HeadlessPlatform::move_at(uint64_t at, int dx, int dy) {
  MouseEvent e;
  e.moved = true;
  mouse_at(at, e, dx, dy);
}

// Whether the next due mouse entry arrived before the next due key, and the
// other way round.
bool HeadlessPlatform::mouse_comes_first() const {
  if (mouse_script_.empty() || mouse_script_.front().at > now_) return false;
  if (keys_.empty() || keys_.front().at > now_) return true;
  const ScriptedMouse& m = mouse_script_.front();
  const ScriptedKey& k = keys_.front();
  return m.at < k.at || (m.at == k.at && m.seq < k.seq);
}

bool HeadlessPlatform::key_comes_first() const {
  return !keys_.empty() && keys_.front().at <= now_ && !mouse_comes_first();
}

std::optional<int> HeadlessPlatform::read_key() {
  if (!key_comes_first()) return std::nullopt;
  int code = keys_.front().code;
  keys_.pop_front();
  return code;
}

std::optional<MouseEvent> HeadlessPlatform::read_mouse_event() {
  // Motion counts run whether or not events are delivered, as a mouse
  // driver's counters do; a disabled translator just sees no events.
  while (mouse_comes_first()) {
    ScriptedMouse m = mouse_script_.front();
    mouse_script_.pop_front();
    motion_dx_ += m.dx;
    motion_dy_ += m.dy;
    if (mouse_events_) return m.event;
  }
  return std::nullopt;
}

void HeadlessPlatform::read_motion(int& dx, int& dy) {
  dx = motion_dx_;
  dy = motion_dy_;
  motion_dx_ = motion_dy_ = 0;
}

std::optional<uint64_t> HeadlessPlatform::next_event_time() const {
  std::optional<uint64_t> t;
  if (!keys_.empty()) t = keys_.front().at;
  if (!mouse_script_.empty())
    t = t ? std::min(*t, mouse_script_.front().at) : mouse_script_.front().at;
  if (signal_time_) t = t ? std::min(*t, *signal_time_) : *signal_time_;
  return t;
}

void HeadlessPlatform::wait(std::optional<uint32_t> max_ticks) {
  ++waits_;
  last_wait_limit_ = max_ticks;
  const auto next = next_event_time();
  if (next && *next <= now_) return;  // input is already due
  if (!next) {
    // Nothing scripted any more: allow idle time up to the limit, then stop.
    if (!max_ticks || *max_ticks > idle_limit_) throw ScriptExhausted();
    idle_limit_ -= *max_ticks;
    now_ += *max_ticks;
    return;
  }
  uint64_t target = *next;
  if (max_ticks) target = std::min<uint64_t>(target, now_ + *max_ticks);
  now_ = target;
}

bool HeadlessPlatform::print_screen(const ScreenBuffer& screen) {
  if (print_failures_ > 0) {
    --print_failures_;
    return false;
  }
  std::string text;
  for (int r = 0; r < screen.rows(); ++r) text += screen.row_utf8(r) + "\n";
  printed_.push_back(std::move(text));
  return true;
}

}  // namespace qv
