// A program run on a pseudo-terminal of a given size, for tests of whole
// programs as a user's terminal sees them: keys typed into the pty, the
// output read back and interpreted by the VT emulator, the terminal's modes,
// the exit status (or a stop).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vt_screen.h"

extern char** environ;

namespace qv::test {

class PtyProcess {
 public:
  struct Options {
    std::vector<std::string> argv;  // argv[0] is the program's path
    std::string dir;                // the working directory ("": this one)
    // Variables set for the program (an empty value is set empty). TERM,
    // LANG, LC_*, COLORTERM, NO_COLOR and QUORVANE_* never come from the
    // test's own environment.
    std::map<std::string, std::string> env;
    int rows = 25;
    int cols = 80;
    // false: the program gets a process group of its own (so that a stop
    // really stops it) but not the pty as its controlling terminal; a
    // resize then sends it SIGWINCH itself.
    bool controlling_terminal = true;
    bool core_dumps = true;  // false: a crash leaves no core file
  };

  explicit PtyProcess(const Options& o)
      : rows_(o.rows), cols_(o.cols), controlling_(o.controlling_terminal) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(o.rows);
    ws.ws_col = static_cast<unsigned short>(o.cols);
    if (::openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return;
    ::tcgetattr(slave_, &original_);
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
    std::vector<std::string> env = environment(o.env);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv = o.argv;
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      if (o.controlling_terminal) {
        ::setsid();
        ::ioctl(slave_, TIOCSCTTY, 0);
      } else {
        ::setpgid(0, 0);
      }
      if (!o.core_dumps) {
        rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
      }
      for (int fd = 0; fd < 3; ++fd) ::dup2(slave_, fd);
      ::close(master_);
      ::close(slave_);
      if (!o.dir.empty() && ::chdir(o.dir.c_str()) != 0) ::_exit(126);
      ::execve(args[0], args.data(), envp.data());
      ::_exit(127);
    }
  }
  ~PtyProcess() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Everything the program wrote so far.
  const std::string& output() const { return out_; }
  // The pty's modes as it was made, and as they are now.
  const termios& original() const { return original_; }
  termios modes() const {
    termios t{};
    ::tcgetattr(slave_, &t);
    return t;
  }

  void type(std::string_view bytes) {
    if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      out_ += "\n[the test could not type into the pty]\n";
  }
  // The terminal takes a new size (the program gets SIGWINCH). Screens are
  // read from the output written after the last resize.
  void resize(int rows, int cols) {
    pump(0);
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ::ioctl(master_, TIOCSWINSZ, &ws);
    if (!controlling_) ::kill(pid_, SIGWINCH);
    rows_ = rows;
    cols_ = cols;
    since_ = out_.size();
  }

  // The terminal as the output since the last resize shows it.
  VtScreen screen() const {
    VtScreen vt(rows_, cols_);
    vt.feed(std::string_view(out_).substr(since_));
    return vt;
  }
  // Reads until `test` holds for the screen; false after 10 s.
  bool wait_for(const std::function<bool(const VtScreen&)>& test) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      if (test(screen())) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      pump(20);
    }
  }
  // Reads until the output holds `needle` at or after `from`; false after 10 s.
  bool read_until(std::string_view needle, size_t from = 0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (out_.find(needle, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      pump(20);
    }
    return true;
  }
  // Waits for the program to end (or, with `stopped`, to stop); its wait
  // status, or -1 after 10 s.
  int wait(bool stopped = false) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
      if (::waitpid(pid_, &status, WNOHANG | (stopped ? WUNTRACED : 0)) == pid_) {
        if (!WIFSTOPPED(status)) exited_ = true;
        pump(50);
        return status;
      }
      pump(10);
    }
    return -1;
  }

 private:
  void pump(int timeout_ms) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(master_, buf, sizeof buf)) > 0) out_.append(buf, static_cast<size_t>(n));
  }

  static std::vector<std::string> environment(const std::map<std::string, std::string>& set) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string_view v(*e);
      const std::string_view name = v.substr(0, v.find('='));
      if (name == "TERM" || name == "LANG" || name.starts_with("LC_") || name == "COLORTERM" ||
          name == "NO_COLOR" || name.starts_with("QUORVANE_") || set.count(std::string(name)))
        continue;
      env.emplace_back(v);
    }
    for (const auto& [name, value] : set) env.push_back(name + "=" + value);
    return env;
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int rows_;
  int cols_;
  bool controlling_;
  termios original_{};
  size_t since_ = 0;
  std::string out_;
};

}  // namespace qv::test
