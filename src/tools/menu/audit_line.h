// The driver's audit line for one hand-off it ran:
//
//   ran: user=ann(1001) tty=/dev/pts/3 set=/srv/quorvane/sales menu=2 item=3
//        command="ls -l %1" args=1 status=0
//
// (one line). The menu and item come from the state or settings file the
// runner just wrote; the command is the first line of choice2.bat when
// choice1.bat only calls it, else of choice1.bat. Typed arguments are never
// logged, only their count.
#pragma once

#include <string>

#include "tools/menu/handoff_check.h"

namespace qv::driver {

// The current menu and item of a state or settings file ("-" when unknown).
struct Position {
  std::string menu;
  std::string item;
};
Position position_of(const std::string& position_file);

std::string audit_line(const std::string& user, const std::string& tty, const std::string& set,
                       const std::string& position_file, const Batch& batch, int status);

}  // namespace qv::driver
