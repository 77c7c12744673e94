// What the runner tells the driver about its hand-off.
//
// The driver starts the runner with QUORVANE_HANDOFF_FD naming the write end
// of a pipe. When the runner has written its hand-off files, it writes one
// report there, lines of NAME=VALUE:
//
//   dir=/home/ann/.local/state/quorvane/batch   where choice1.bat now is
//   set=/srv/menus/sales                         the set directory ("" none)
//   position=/home/ann/.local/state/quorvane/%2Fsrv%2Fmenus%2Fsales.dat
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
// so that no program the runner starts holds the pipe open; -1 when none.
int report_fd_from(const char* value);
// Writes the report to `fd` (nothing when `fd` is -1).
void send_report(int fd, const HandoffReport& r);

}  // namespace qv
