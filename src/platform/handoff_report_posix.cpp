// The hand-off report's pipe on POSIX: a file descriptor the runner inherits.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/handoff_report.h"
#include "platform/host_file.h"

namespace qv {

int report_fd_from(const char* value) {
  if (!value || !*value) return -1;
  char* end = nullptr;
  const long fd = std::strtol(value, &end, 10);
  if (*end != '\0' || fd < 3 || fd > 1 << 20) return -1;
  const int flags = ::fcntl(static_cast<int>(fd), F_GETFD);
  if (flags < 0) return -1;
  ::fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
  return static_cast<int>(fd);
}

void send_report(int fd, const HandoffReport& r) {
  if (fd < 0) return;
  write_all(fd, encode_report(r));
}

ReportPipe::ReportPipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
  // Above the standard descriptors, without close-on-exec: for the runner.
  const int child = ::fcntl(fds[1], F_DUPFD, 3);
  ::close(fds[1]);
  if (child < 0) {
    ::close(fds[0]);
    return;
  }
  read_end_ = fds[0];
  child_end_ = child;
}

ReportPipe::~ReportPipe() {
  close_child_end();
  if (read_end_ != -1) ::close(static_cast<int>(read_end_));
}

void ReportPipe::close_child_end() {
  if (child_end_ == -1) return;
  ::close(static_cast<int>(child_end_));
  child_end_ = -1;
}

std::string ReportPipe::read_all() {
  std::string text;
  if (read_end_ == -1) return text;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(read_end_), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  return text;
}

}  // namespace qv
