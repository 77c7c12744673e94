// The pty harness: runs a full-screen program in a pseudo-terminal of 80 x 25
// and measures what a user feels and what the machine pays:
//
//   first_frame_ms     start to the last byte of the first burst of output
//                      (the burst ends after --settle ms of quiet); the
//                      median of --repeat starts, as one start is noisy
//   first_frame_bytes  bytes of that burst
//   idle_cpu_pct       CPU used during --idle seconds with no input, and the
//   idle_bytes         bytes written meanwhile (a running clock shows here)
//   down_bytes         bytes answering one Down key (median and max over --downs)
//   down_ms            Down key to the first byte of the answer (median, max)
//   down_done_ms       Down key to the last byte of the answer (median)
//   esc_exit_ms        Esc to the end of the process
//   peak_rss_kb        peak resident memory
//
// Usage:
//   pty_harness [options] -- COMMAND [ARGS...]
//   pty_harness [options] --vrx-set DIR [--vrx PATH]
// The second form runs vrx in the parent of the set directory with the set's
// name and a second word: a top start at the set's first item.
//
// Options: --label NAME, --repeat N (10), --downs N (10), --idle SECONDS (10), --settle MS
// (50: shorter than a clock tick, so that a running clock does not lengthen
// the first frame; give more for an opening animation with longer pauses),
// --term TERM (xterm-256color), --lang LANG (C.UTF-8), --env NAME=VALUE.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

struct Options {
  std::string label = "program";
  int downs = 10;
  int repeat = 10;
  double idle_s = 10;
  int settle_ms = 50;
  std::string term = "xterm-256color";
  std::string lang = "C.UTF-8";
  std::vector<std::string> env;
  std::string vrx_set;
  std::string vrx = "vrx";
  std::string cwd;
  std::vector<std::string> command;
};

[[noreturn]] void usage(const char* why) {
  std::fprintf(stderr,
               "pty_harness: %s\nusage: pty_harness [options] -- COMMAND [ARGS...]\n"
               "       pty_harness [options] --vrx-set DIR [--vrx PATH]\n",
               why);
  std::exit(2);
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage(("missing value for " + a).c_str());
      return argv[++i];
    };
    if (a == "--") {
      for (++i; i < argc; ++i) o.command.emplace_back(argv[i]);
    } else if (a == "--label") {
      o.label = value();
    } else if (a == "--repeat") {
      o.repeat = std::max(1, std::atoi(value().c_str()));
    } else if (a == "--downs") {
      o.downs = std::atoi(value().c_str());
    } else if (a == "--idle") {
      o.idle_s = std::atof(value().c_str());
    } else if (a == "--settle") {
      o.settle_ms = std::atoi(value().c_str());
    } else if (a == "--term") {
      o.term = value();
    } else if (a == "--lang") {
      o.lang = value();
    } else if (a == "--env") {
      o.env.push_back(value());
    } else if (a == "--vrx-set") {
      o.vrx_set = value();
    } else if (a == "--vrx") {
      o.vrx = value();
    } else {
      usage(("unknown option " + a).c_str());
    }
  }
  if (!o.vrx_set.empty()) {
    std::string dir = o.vrx_set;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    const size_t slash = dir.rfind('/');
    o.cwd = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
    // A top start (a second word), so that every start shows the first item
    // highlighted whatever the previous start left in the settings.
    o.command = {o.vrx, slash == std::string::npos ? dir : dir.substr(slash + 1), "x"};
    if (o.label == "program") o.label = "vrx";
  }
  if (o.command.empty()) usage("no command");
  return o;
}

// The program under test, on the master side of its pty.
class Session {
 public:
  explicit Session(const Options& o) : start_(Clock::now()) {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    pid_ = ::forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ < 0) usage("forkpty failed");
    if (pid_ == 0) exec_child(o);
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
  }

  pid_t pid() const { return pid_; }
  Clock::time_point start() const { return start_; }
  const std::string& output() const { return out_; }
  Clock::time_point last_byte() const { return last_byte_; }

  void send(std::string_view bytes) {
    [[maybe_unused]] auto n = ::write(master_, bytes.data(), bytes.size());
  }

  // Reads for up to `ms`; true when bytes arrived.
  bool pump(int ms) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return false;
    char buf[8192];
    bool got = false;
    ssize_t n;
    while ((n = ::read(master_, buf, sizeof buf)) > 0) {
      out_.append(buf, static_cast<size_t>(n));
      last_byte_ = Clock::now();
      got = true;
      if (trace_) std::fprintf(stderr, "%9.2f ms: %zd bytes\n", ms_between(start_, last_byte_), n);
    }
    answer_queries();
    return got;
  }

  // Reads until the output has been quiet for `quiet_ms` (at most `limit_ms`).
  void settle(int quiet_ms, int limit_ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(limit_ms);
    auto quiet_since = Clock::now();
    while (Clock::now() < end) {
      if (pump(5)) quiet_since = Clock::now();
      if (ms_between(quiet_since, Clock::now()) >= quiet_ms) return;
    }
  }

  // Waits up to `ms` for the first byte after what has been read.
  bool wait_for_output(int ms) {
    const size_t before = out_.size();
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (out_.size() == before && Clock::now() < end) pump(5);
    return out_.size() > before;
  }

  // Waits up to `ms` for the process to end, reading its output meanwhile.
  bool wait_exit(int ms, rusage* usage) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
      int status = 0;
      if (::wait4(pid_, &status, WNOHANG, usage) == pid_) {
        exited_ = true;
        return true;
      }
      pump(1);
    }
    return false;
  }

  void kill() {
    if (exited_) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    exited_ = true;
  }

 private:
  [[noreturn]] static void exec_child(const Options& o) {
    ::setenv("TERM", o.term.c_str(), 1);
    ::setenv("LANG", o.lang.c_str(), 1);
    ::unsetenv("LC_ALL");
    ::unsetenv("LINES");
    ::unsetenv("COLUMNS");
    for (const std::string& e : o.env) {
      const size_t eq = e.find('=');
      if (eq != std::string::npos) ::setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    if (!o.cwd.empty() && ::chdir(o.cwd.c_str()) != 0) ::_exit(126);
    std::vector<char*> argv;
    for (const std::string& a : o.command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }

  // Programs may ask where the cursor is or what the terminal is.
  void answer_queries() {
    for (;;) {
      const size_t dsr = out_.find("\x1b[6n", scanned_);
      const size_t da = out_.find("\x1b[c", scanned_);
      const size_t next = std::min(dsr, da);
      if (next == std::string::npos) break;
      send(next == dsr ? "\x1b[1;1R" : "\x1b[?62;c");
      scanned_ = next + 3;
    }
    if (out_.size() > 8) scanned_ = std::max(scanned_, out_.size() - 8);
  }

  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  Clock::time_point start_;
  Clock::time_point last_byte_;
  std::string out_;
  size_t scanned_ = 0;
  bool trace_ = std::getenv("PTY_HARNESS_TRACE") != nullptr;
};

// CPU time of every thread of `pid`, in nanoseconds.
long long cpu_ns(pid_t pid) {
  long long total = 0;
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  DIR* d = ::opendir(dir.c_str());
  if (!d) return 0;
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream f(dir + "/" + e->d_name + "/schedstat");
    long long ns = 0;
    if (f >> ns) total += ns;
  }
  ::closedir(d);
  return total;
}

long peak_rss_kb(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.starts_with("VmHWM:")) return std::atol(line.c_str() + 6);
  return 0;
}

// The Down key as the terminal sends it: application cursor mode (ESC [ ? 1 h)
// changes ESC [ B into ESC O B.
std::string down_key(const std::string& out) {
  const size_t on = out.rfind("\x1b[?1h");
  const size_t off = out.rfind("\x1b[?1l");
  const bool app = on != std::string::npos && (off == std::string::npos || off < on);
  return app ? "\x1bOB" : "\x1b[B";
}

// Median and maximum: a running clock may land in the window of one key and
// add its bytes there, which the median ignores.
struct Stat {
  std::vector<double> values;
  void add(double v) { values.push_back(v); }
  double median() const {
    if (values.empty()) return 0;
    std::vector<double> v = values;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  }
  double max() const {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
  }
};

// Starts the program and waits for its first frame; false when it writes
// nothing.
bool first_frame(Session& s, const Options& o, Stat& times) {
  if (!s.wait_for_output(10000)) {
    std::fprintf(stderr, "pty_harness: %s wrote nothing in 10 s\n", o.label.c_str());
    return false;
  }
  s.settle(o.settle_ms, 20000);
  times.add(ms_between(s.start(), s.last_byte()));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse(argc, argv);
  Stat first_times;
  for (int i = 1; i < o.repeat; ++i) {
    Session once(o);
    const bool ok = first_frame(once, o, first_times);
    once.kill();
    if (!ok) return 1;
  }
  Session s(o);
  if (!first_frame(s, o, first_times)) {
    s.kill();
    return 1;
  }
  const double first_ms = first_times.median();
  const size_t first_bytes = s.output().size();

  const long long cpu_before = cpu_ns(s.pid());
  const size_t idle_start = s.output().size();
  const auto idle_end = Clock::now() + std::chrono::milliseconds(static_cast<int>(o.idle_s * 1000));
  while (Clock::now() < idle_end) s.pump(50);
  const long long cpu_after = cpu_ns(s.pid());
  const size_t idle_bytes = s.output().size() - idle_start;
  const double idle_pct =
      o.idle_s > 0 ? static_cast<double>(cpu_after - cpu_before) / (o.idle_s * 1e9) * 100.0 : 0;

  Stat bytes;
  Stat first_byte;
  Stat last_byte;
  const std::string down = down_key(s.output());
  for (int i = 0; i < o.downs; ++i) {
    const size_t before = s.output().size();
    const auto sent = Clock::now();
    s.send(down);
    if (!s.wait_for_output(2000)) {
      bytes.add(0);
      continue;
    }
    first_byte.add(ms_between(sent, s.last_byte()));
    s.settle(100, 2000);
    bytes.add(static_cast<double>(s.output().size() - before));
    last_byte.add(ms_between(sent, s.last_byte()));
  }

  long rss = peak_rss_kb(s.pid());
  const auto esc_sent = Clock::now();
  s.send("\x1b");
  rusage usage{};
  const bool exited = s.wait_exit(5000, &usage);
  const double esc_ms = ms_between(esc_sent, Clock::now());
  if (exited) rss = std::max(rss, usage.ru_maxrss);
  s.kill();

  std::printf(
      "%-10s first_frame_ms=%.1f first_frame_bytes=%zu idle_cpu_pct=%.3f idle_bytes=%zu "
      "down_bytes=%.0f(max %.0f) down_ms=%.2f(max %.2f) down_done_ms=%.2f "
      "esc_exit_ms=%s peak_rss_kb=%ld\n",
      o.label.c_str(), first_ms, first_bytes, idle_pct, idle_bytes, bytes.median(), bytes.max(),
      first_byte.median(), first_byte.max(), last_byte.median(),
      exited ? std::to_string(static_cast<int>(esc_ms + 0.5)).c_str() : "no-exit", rss);
  return 0;
}
