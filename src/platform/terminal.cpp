// The terminal platform: set-up, the wait loop, and the ways out.
#include "platform/terminal.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/keys.h"
#include "platform/terminal/clock.h"
#include "platform/terminal/printer.h"
#include "platform/terminal/signals.h"
#include "platform/terminal/tty.h"

namespace qv {
namespace {

// Bracketed paste on: pasted text arrives between markers and is typed as
// text, never taken as keys that act.
constexpr std::string_view kSetup = "\x1b[?2004h";
// SGR reports (1006) of every motion (1003), presses included.
constexpr std::string_view kMouseOn = "\x1b[?1003h\x1b[?1006h";
// Every mouse mode and paste off, whatever was on.
constexpr std::string_view kModesOff = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[?2004l";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1003l";

bool measure(const term::TerminalSettings& s, int& rows, int& cols) {
  rows = s.fallback_rows;
  cols = s.fallback_cols;
  return term::terminal_size(s.out_fd, rows, cols) || term::terminal_size(s.in_fd, rows, cols);
}

term::Renderer make_renderer(const term::TerminalSettings& s) {
  int rows = 0;
  int cols = 0;
  measure(s, rows, cols);
  return term::Renderer(term::RenderStyle{s.charset, s.color}, rows, cols);
}

}  // namespace

TerminalPlatform::TerminalPlatform(term::TerminalSettings settings)
    : settings_(std::move(settings)),
      renderer_(make_renderer(settings_)),
      decoder_(settings_.utf8_input, settings_.esc_timeout_ms),
      last_input_(std::chrono::steady_clock::now()) {
  start();
}

TerminalPlatform::~TerminalPlatform() { shutdown(); }

void TerminalPlatform::start() {
  // The modes are read only from a terminal: that they can be read shows one.
  tty_ = term::save_modes(settings_.in_fd, saved_);
  if (tty_) {
    // Handlers and the emergency restore first: from the moment the modes
    // change, every way out puts them back.
    term::signals::install();
    term::signals::arm_emergency(settings_.in_fd, settings_.out_fd, saved_);
    term::enter_raw(settings_.in_fd, saved_);
  }
  publish_emergency();
  write_out(kSetup);
}

// ---- Clock ---------------------------------------------------------------------

uint32_t TerminalPlatform::ticks() { return term::local_ticks(term::wall_now()); }

CivilDate TerminalPlatform::today() { return term::local_date(term::wall_now()); }

// ---- Screen --------------------------------------------------------------------

void TerminalPlatform::present(const ScreenBuffer& screen) {
  if (tty_) handle_signal_events();
  if (shown_)
    *shown_ = screen;
  else
    shown_.emplace(screen);
  std::string out;
  renderer_.render(screen, out);
  if (out.empty()) return;
  // The restore bytes follow the renderer's state before the frame goes
  // out: a signal that lands while it is written still finds the cursor's
  // way below the screen.
  publish_emergency();
  write_out(out);
}

void TerminalPlatform::redraw() {
  if (!shown_) return;
  std::string out;
  renderer_.render(*shown_, out);
  publish_emergency();
  write_out(out);
}

void TerminalPlatform::remeasure() {
  int rows = 0;
  int cols = 0;
  measure(settings_, rows, cols);
  if (rows == renderer_.term_rows() && cols == renderer_.term_cols()) return;
  renderer_.resize(rows, cols);
  redraw();
}

// The restore bytes that a crash writes: every mode off, plain pen, cursor
// visible on a fresh line below the screen.
void TerminalPlatform::publish_emergency() {
  std::string bytes = std::string(kModesOff) + renderer_.farewell();
  if (bytes == published_) return;
  published_ = bytes;
  if (tty_) term::signals::set_emergency_bytes(published_);
}

void TerminalPlatform::write_out(std::string_view bytes) {
  while (!bytes.empty() && !output_failed_) {
    const ssize_t n = ::write(settings_.out_fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{settings_.out_fd, POLLOUT, 0};
      ::poll(&p, 1, 1000);
    } else {
      // The terminal is gone: nothing more can be shown, and the runtime
      // should end as on a hangup.
      output_failed_ = true;
      note_termination(SIGHUP);
    }
  }
}

// ---- Keyboard and mouse ----------------------------------------------------------

void TerminalPlatform::service() {
  if (tty_) handle_signal_events();
  read_input();
  drain_decoder();
}

// The input is read only as far as it can be held: while decoded keys fill
// the key queue, or bytes wait undecoded for room, the rest stays in the
// terminal's input queue and is read as room is made. Nothing typed is
// dropped, however long a paste is.
bool TerminalPlatform::has_room() const { return keys_.size() < kMaxKeys && mouse_.has_room(); }

void TerminalPlatform::read_input() {
  input_idle_ = false;
  // The wait has just seen that nothing is there: spare the system call.
  if (input_seen_empty_) {
    input_seen_empty_ = false;
    input_idle_ = true;
    return;
  }
  char buf[512];
  // More is read only when all that was read is decoded, or its end is the
  // start of a sequence that wants the rest.
  for (int round = 0;
       round < 8 && !input_closed_ && has_room() && (!decoder_.has_unread() || decoder_.stalled());
       ++round) {
    pollfd p{settings_.in_fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) {
      input_idle_ = true;
      return;
    }
    if (p.revents & POLLIN) {
      const ssize_t n = ::read(settings_.in_fd, buf, sizeof buf);
      if (n > 0) {
        decoder_.feed(std::string_view(buf, static_cast<size_t>(n)));
        last_input_ = std::chrono::steady_clock::now();
        continue;
      }
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    }
    // End of input, an error or a hang-up: the terminal is gone.
    close_input();
  }
}

void TerminalPlatform::close_input() {
  input_closed_ = true;
  note_termination(SIGHUP);
}

void TerminalPlatform::drain_decoder() {
  // The Esc timer may run out only when the terminal has nothing more to
  // give: the rest of a sequence may still wait in its input queue.
  if (input_idle_ || input_closed_) decoder_.timeout(quiet_ms());
  while (has_room()) {
    const std::optional<term::InputEvent> ev = decoder_.next();
    if (!ev) break;
    const uint64_t stamp = next_stamp_++;
    if (ev->kind == term::InputEvent::Kind::kMouse)
      mouse_.report(ev->mouse, stamp);
    else
      keys_.push_back(StampedKey{stamp, ev->key});
  }
}

int TerminalPlatform::quiet_ms() const {
  const auto quiet = std::chrono::steady_clock::now() - last_input_;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(quiet).count();
  return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

std::optional<int> TerminalPlatform::read_key() {
  service();
  if (!renderer_.fits(kRows, kCols)) {
    // The notice stands in for the screen: keys typed now are not meant for
    // a menu nobody can see. Ctrl-C still ends the program.
    for (const StampedKey& k : keys_)
      if (k.key == key::kTerminalCtrlC) note_termination(SIGINT);
    keys_.clear();
    return std::nullopt;
  }
  if (keys_.empty()) return std::nullopt;
  // A mouse event that arrived first is read first.
  if (auto m = mouse_.next_stamp(); m && *m < keys_.front().stamp) return std::nullopt;
  const int k = keys_.front().key;
  keys_.pop_front();
  return k;
}

void TerminalPlatform::wait(std::optional<uint32_t> max_ticks) {
  service();
  if (!keys_.empty() || mouse_.has_events() || pending_signal() != 0) return;
  // The wake comes when the tick count has moved on, so a clock due at the
  // next tick is drawn then, not a whole tick after this wait began.
  int timeout = max_ticks ? term::ms_until_ticks_pass(term::wall_now(), *max_ticks) : -1;
  if (decoder_.waiting()) {
    const int left = std::max(0, decoder_.esc_timeout_ms() - quiet_ms());
    timeout = timeout < 0 ? left : std::min(timeout, left);
  }
  pollfd fds[2];
  nfds_t n = 0;
  if (!input_closed_) fds[n++] = pollfd{settings_.in_fd, POLLIN, 0};
  if (tty_ && term::signals::wake_fd() >= 0) fds[n++] = pollfd{term::signals::wake_fd(), POLLIN, 0};
  if (n == 0 && timeout < 0) return;  // nothing could ever wake us
  const int ready = ::poll(fds, n, timeout);
  input_seen_empty_ = ready == 0 && !input_closed_;
}

void TerminalPlatform::enable_mouse_events(bool on) {
  const bool want = on && has_mouse();
  mouse_.set_events_enabled(want);
  if (want == mouse_reporting_) return;
  write_out(want ? kMouseOn : kMouseOff);
  mouse_reporting_ = want;
}

std::optional<MouseEvent> TerminalPlatform::read_mouse_event() {
  service();
  // A key that arrived first is read first.
  if (auto m = mouse_.next_stamp(); m && !keys_.empty() && keys_.front().stamp < *m)
    return std::nullopt;
  return mouse_.next_event();
}

void TerminalPlatform::read_motion(int& dx, int& dy) {
  service();
  mouse_.take_motion(dx, dy);
}

// ---- Printer and signals ----------------------------------------------------------

bool TerminalPlatform::print_screen(const ScreenBuffer& screen) {
  return term::run_printer(settings_.printer, term::screen_text(screen));
}

void TerminalPlatform::note_termination(int sig) {
  if (termination_ == 0) termination_ = sig;
}

int TerminalPlatform::pending_signal() {
  if (termination_ != 0) return termination_;
  return tty_ ? term::signals::termination() : 0;
}

void TerminalPlatform::handle_signal_events() {
  unsigned ev = term::signals::take_events();
  if (ev & term::signals::kStop) {
    suspend();
    ev |= term::signals::take_events();
    ev &= ~static_cast<unsigned>(term::signals::kContinue);
    resume();
  }
  if (ev & term::signals::kContinue) resume();
  if (ev & term::signals::kResize) remeasure();
}

// A stop: the terminal goes back to the shell as at the end, then the
// process stops until it is continued.
void TerminalPlatform::suspend() {
  write_out(std::string(kModesOff) + renderer_.farewell());
  term::restore_modes(settings_.in_fd, saved_);
  term::signals::stop_self();
}

// Continued (after our own stop or someone else's): raw mode and the modes
// again, and the screen redrawn in full, since the shell has written over it.
void TerminalPlatform::resume() {
  term::enter_raw(settings_.in_fd, saved_);
  write_out(kSetup);
  if (mouse_reporting_) write_out(kMouseOn);
  int rows = 0;
  int cols = 0;
  measure(settings_, rows, cols);
  renderer_.resize(rows, cols);
  redraw();
}

void TerminalPlatform::shutdown() {
  if (shut_down_) return;
  shut_down_ = true;
  write_out(std::string(kModesOff) + renderer_.farewell());
  mouse_reporting_ = false;
  if (!tty_) return;
  term::restore_modes(settings_.in_fd, saved_);
  term::signals::disarm_emergency();
  term::signals::uninstall();
}

}  // namespace qv
