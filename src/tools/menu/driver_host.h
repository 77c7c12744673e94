// What the driver asks of the system it runs on, one form per system
// (driver_host_posix.cpp, driver_host_win32.cpp):
//
//                    POSIX                          Windows
//   the runner       vrx beside this program        vrx.exe beside it
//   its start        fork and exec, the report's    CreateProcessW, the report's
//                    descriptor inherited           handle inherited
//   a crash          ended by a signal              an exception's status code
//   the hand-off     the batch dialect run line     "%COMSPEC%" /d /v:off /c
//                    by line (tools/menu/batch.h)   choice1.bat (interpreter.h)
//   the user         the login name and number      the account name and SID
//   Ctrl-C           ignored by the driver          ignored by the driver
//                    (the runner and the commands get it)
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/child_wait.h"
#include "platform/dos_fs.h"
#include "platform/handoff_report.h"

namespace qv::driver {

// The runner: QUORVANE_VRX, except for a login shell, whose user must not
// choose another program to run in the menus' place; else the runner
// beside this program, else by its name alone.
std::string runner_path(bool login);

// The driver lets the runner and the commands have Ctrl-C (and on POSIX
// Ctrl-Z) and learns their exit status.
void leave_interrupts_to_children();

// A login environment may lack the home directory the runner needs for
// the user's own directories: HOME (Windows: USERPROFILE) from the account.
void complete_environment();

// The user as the audit line gives them.
std::string login_name();

// When this program was started under another name that the POSIX
// driver's batches call (pause, cls): that command's work and status.
std::optional<int> run_as_tool(std::string_view argv0);

// The line after a command that ended with `status` (not 0).
std::string failure_line(int status);

// The defaults file a login shell reads ("" none) and whether the user may
// name another (QUORVANE_DEFAULTS).
std::string defaults_file();
bool may_choose_defaults();

// The time a runner is started, as the check of the batch's files takes it.
timespec start_time();

// Starts `argv` in `dir` with the report pipe's end inherited and waits for
// it. A POSIX child stopped with Ctrl-Z is continued at once.
ChildEnd run_runner(const std::vector<std::string>& argv, const std::string& dir,
                    ReportPipe& report);
// Whether the runner died without a chance to put the screen back.
bool ended_abnormally(const ChildEnd& end);

// Runs this cycle's hand-off batch: the text of choice1.bat (and of
// choice2.bat when it calls it) as checked, in the batch directory `dir`,
// with the drive map and the start directory; the status of its last
// command.
struct Handoff {
  std::string dir;
  std::string choice1;
  std::optional<std::string> choice2;
};
int run_handoff(const Handoff& batch, const DosFs::DriveMap& drives, const std::string& start);

}  // namespace qv::driver
