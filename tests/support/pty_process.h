// A program run on a pseudo-terminal of a given size, for tests of whole
// programs as a user's terminal sees them: keys typed into the pty, the
// output read back and interpreted by the VT emulator, the exit status.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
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
  };

  explicit PtyProcess(const Options& o) : rows_(o.rows), cols_(o.cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(o.rows);
    ws.ws_col = static_cast<unsigned short>(o.cols);
    if (::openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return;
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
      ::setsid();
      ::ioctl(slave_, TIOCSCTTY, 0);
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
  // Everything the program wrote so far.
  const std::string& output() const { return out_; }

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
  // Waits for the program to end; its wait status, or -1 after 10 s.
  int wait() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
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
  size_t since_ = 0;
  std::string out_;
};

}  // namespace qv::test
