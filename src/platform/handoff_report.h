// What the runner tells the driver about its hand-off.
//
// The driver starts the runner with QUORVANE_HANDOFF_FD naming the write end
// of a pipe: a file descriptor on POSIX, an inherited handle's value on
// Windows (handoff_report_posix.cpp, handoff_report_win32.cpp). When the runner has written its
// hand-off files, it writes one report there, lines of NAME=VALUE:
//
//   dir=/home/ann/.local/state/quorvane/batch   where choice1.bat now is
//   set=/srv/quorvane/sales                      the set directory ("" none)
//   position=/home/ann/.local/state/quorvane/%2Fsrv%2Fquorvane%2Fsales.dat
//                                                the state or settings file
//                                                just written ("" none)
//   choice1=ba7816bf...                          the SHA-256 of the bytes of
//                                                choice1.bat as written
//   choice2=248d6a61...                          of choice2.bat, when written
//   failed=choice1.bat: Permission denied        the files could not be
//                                                written (no dir= then)
//   error=open error VRX.DBF                     the runner ended on its
//                                                fatal-error screen, with
//                                                this one-line description
//                                                (with set=, no dir= then)
//
// A runner that ends without a report wrote no batch this cycle: the driver
// runs nothing. The digests let the driver run only the bytes the runner
// wrote, even where the directory's owner proves nothing (a network mount).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

inline constexpr const char* kHandoffFdVariable = "QUORVANE_HANDOFF_FD";

struct HandoffReport {
  std::string dir;
  std::string set;
  std::string position;
  std::string choice1;  // SHA-256 in hex of the files written ("" none)
  std::string choice2;
  std::string failed;
  std::string error;  // the error the runner stopped on
};

std::string encode_report(const HandoffReport& r);
// nullopt when the text holds no report (an empty or garbled text).
std::optional<HandoffReport> decode_report(std::string_view text);

// The report descriptor from the environment's value, marked close-on-exec
// (Windows: no longer inheritable) so that no program the runner starts
// holds the pipe open; -1 when none. On Windows it is the handle's value,
// which the system keeps within 32 bits so that any process can pass it.
int report_fd_from(const char* value);
// Writes the report to `fd` (nothing when `fd` is -1).
void send_report(int fd, const HandoffReport& r);

// The driver's side: a pipe whose write end the runner is given. The
// driver starts the runner with QUORVANE_HANDOFF_FD set to child_value()
// and child_end() passed on, closes its own copy of that end at once
// (close_child_end), and reads the report once the runner has ended.
class ReportPipe {
 public:
  ReportPipe();
  ~ReportPipe();
  ReportPipe(const ReportPipe&) = delete;
  ReportPipe& operator=(const ReportPipe&) = delete;
  bool ok() const { return read_end_ != -1 && child_end_ != -1; }
  std::string child_value() const { return std::to_string(child_end_); }
  // The descriptor (Windows: the handle) for the runner to inherit.
  intptr_t child_end() const { return child_end_; }
  void close_child_end();
  // What has been written; never waits (the writer has ended).
  std::string read_all();

 private:
  intptr_t read_end_ = -1;
  intptr_t child_end_ = -1;
};

}  // namespace qv
