// A stand-in for the runner in the driver's tests: sends a hand-off report
// through the pipe QUORVANE_HANDOFF_FD names, with the directory it was
// started in as dir= and its first word as choice1=, and ends with the
// status its second word gives (0 when none).
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/handoff_report.h"

int main(int argc, char** argv) {
  const int fd = qv::report_fd_from(std::getenv(qv::kHandoffFdVariable));
  qv::HandoffReport r;
  r.dir = std::filesystem::current_path().string();
  r.choice1 = argc > 1 ? argv[1] : "";
  qv::send_report(fd, r);
  return argc > 2 ? static_cast<int>(std::strtoul(argv[2], nullptr, 0)) : 0;
}
