// Signal handlers, the self-pipe and the emergency restore.
//
// Everything a handler touches is static storage: lock-free atomics, plain
// arrays and file descriptors, and only async-signal-safe calls (write,
// tcsetattr, sigaction, raise).
#include "platform/terminal/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qv::term::signals {
namespace {

constexpr std::array<int, 3> kTerminating = {SIGINT, SIGTERM, SIGHUP};
constexpr std::array<int, 3> kNoted = {SIGWINCH, SIGTSTP, SIGCONT};
// Signals whose default action ends the process: the terminal is restored
// before it ends.
constexpr std::array<int, 14> kFatal = {SIGSEGV, SIGBUS,  SIGFPE,    SIGILL,  SIGABRT,
                                        SIGSYS,  SIGQUIT, SIGXCPU,   SIGXFSZ, SIGALRM,
                                        SIGUSR1, SIGUSR2, SIGVTALRM, SIGPIPE};

bool g_installed = false;
int g_pipe[2] = {-1, -1};
std::atomic<unsigned> g_events{0};
std::atomic<bool> g_woken{false};  // a byte may wait in the self-pipe
std::atomic<int> g_termination{0};
std::atomic<int> g_signals_seen{0};
std::array<struct sigaction, NSIG> g_old{};
std::array<bool, NSIG> g_ours{};

// The disposition signal `sig` (1 to NSIG - 1) had before ours, and whether
// ours is installed.
struct sigaction& old_action(int sig) {
  return g_old[static_cast<size_t>(sig)];
}
bool& ours(int sig) { return g_ours[static_cast<size_t>(sig)]; }

// The emergency restore.
constexpr size_t kMaxBytes = 255;
std::atomic<bool> g_armed{false};
int g_tty_fd = -1;
int g_out_fd = -1;
termios g_saved{};
char g_bytes[2][kMaxBytes];
size_t g_length[2] = {0, 0};
std::atomic<int> g_current{0};

static_assert(std::atomic<unsigned>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free);

void wake() {
  g_woken = true;
  if (g_pipe[1] < 0) return;
  const char b = 1;
  [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &b, 1);
}

unsigned event_of(int sig) {
  switch (sig) {
    case SIGWINCH: return kResize;
    case SIGTSTP: return kStop;
    default: return kContinue;
  }
}

void on_noted(int sig) {
  const int saved_errno = errno;
  g_events.fetch_or(event_of(sig));
  wake();
  errno = saved_errno;
}

void die_by(int sig) {
  emergency_restore();
  ::sigaction(sig, &old_action(sig), nullptr);
  ::raise(sig);  // blocked inside the handler: delivered as it returns
}

void on_terminating(int sig) {
  const int saved_errno = errno;
  if (g_signals_seen.fetch_add(1) > 0) {
    die_by(sig);
  } else {
    int none = 0;
    g_termination.compare_exchange_strong(none, sig);
    wake();
  }
  errno = saved_errno;
}

bool is_fault(int sig) { return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL; }

void on_fatal(int sig, siginfo_t* info, void*) {
  emergency_restore();
  ::sigaction(sig, &old_action(sig), nullptr);
  // A fault raised by the processor happens again when the handler returns,
  // now with the old handler; a signal that was sent is sent again.
  if (!is_fault(sig) || info == nullptr || info->si_code <= 0) ::raise(sig);
}

void block_ours(sigset_t& mask) {
  sigemptyset(&mask);
  for (int s : kTerminating) sigaddset(&mask, s);
  for (int s : kNoted) sigaddset(&mask, s);
}

// Installs `handler` for `sig` unless the signal was ignored at start: one
// call that installs ours and learns the old disposition, and a second only
// where that was "ignore", which is put back. The caller blocks the signals
// meanwhile, so none is taken by our handler in between; one that came
// while the old "ignore" is back is discarded as it would have been.
void take_over(int sig, void (*handler)(int), void (*action)(int, siginfo_t*, void*)) {
  struct sigaction sa {};
  block_ours(sa.sa_mask);
  if (action) {
    sa.sa_sigaction = action;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  } else {
    sa.sa_handler = handler;
    sa.sa_flags = SA_RESTART;
  }
  if (::sigaction(sig, &sa, &old_action(sig)) != 0) return;
  if (old_action(sig).sa_handler == SIG_IGN && !(old_action(sig).sa_flags & SA_SIGINFO)) {
    ::sigaction(sig, &old_action(sig), nullptr);
    return;
  }
  ours(sig) = true;
}

void restore_at_exit() { emergency_restore(); }

}  // namespace

bool install() {
  if (g_installed) return true;
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_pipe[0] = g_pipe[1] = -1;
    return false;
  }
  g_events = 0;
  g_termination = 0;
  g_signals_seen = 0;
  sigset_t all, before;
  sigemptyset(&all);
  for (int s : kTerminating) sigaddset(&all, s);
  for (int s : kNoted) sigaddset(&all, s);
  for (int s : kFatal) sigaddset(&all, s);
  ::sigprocmask(SIG_BLOCK, &all, &before);
  for (int s : kTerminating) take_over(s, on_terminating, nullptr);
  for (int s : kNoted) take_over(s, on_noted, nullptr);
  for (int s : kFatal) take_over(s, nullptr, on_fatal);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  static bool at_exit_registered = false;
  if (!at_exit_registered) at_exit_registered = std::atexit(restore_at_exit) == 0;
  g_installed = true;
  return true;
}

void uninstall() {
  if (!g_installed) return;
  for (int s = 1; s < NSIG; ++s) {
    if (!ours(s)) continue;
    ::sigaction(s, &old_action(s), nullptr);
    ours(s) = false;
  }
  ::close(g_pipe[0]);
  ::close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
  g_installed = false;
}

int wake_fd() { return g_pipe[0]; }

unsigned take_events() {
  // Only a handler fills the pipe, and it says so first: no system call
  // when no signal came.
  if (g_woken.exchange(false) && g_pipe[0] >= 0) {
    char buf[64];
    while (::read(g_pipe[0], buf, sizeof buf) > 0) {
    }
  }
  return g_events.exchange(0);
}

int termination() { return g_termination.load(); }

void note_termination(int sig) {
  int none = 0;
  g_termination.compare_exchange_strong(none, sig);
}

void arm_emergency(int tty_fd, int out_fd, const termios& saved) {
  g_tty_fd = tty_fd;
  g_out_fd = out_fd;
  g_saved = saved;
  g_armed = true;
}

void set_emergency_bytes(std::string_view bytes) {
  const int next = 1 - g_current.load();
  const size_t n = bytes.size() < kMaxBytes ? bytes.size() : kMaxBytes;
  std::memcpy(g_bytes[next], bytes.data(), n);
  g_length[next] = n;
  g_current.store(next);
}

void disarm_emergency() { g_armed = false; }

void emergency_restore() {
  if (!g_armed.exchange(false)) return;
  const int i = g_current.load();
  size_t done = 0;
  while (done < g_length[i]) {
    const ssize_t n = ::write(g_out_fd, g_bytes[i] + done, g_length[i] - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  if (g_tty_fd >= 0) ::tcsetattr(g_tty_fd, TCSANOW, &g_saved);
}

void stop_self() {
  struct sigaction dfl {
  }, old{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(SIGTSTP, &dfl, &old);
  sigset_t unblock, previous;
  sigemptyset(&unblock);
  sigaddset(&unblock, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &unblock, &previous);
  ::raise(SIGTSTP);
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  ::sigaction(SIGTSTP, &old, nullptr);
}

}  // namespace qv::term::signals
