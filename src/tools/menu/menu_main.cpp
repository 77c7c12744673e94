// menu: the driver. Starts the runner, runs the hand-off batch it leaves,
// and starts it again, until the runner leaves a farewell.
//
//   menu [--sets DIR] [SET [x]]  the words go to vrx unchanged on the first
//                                start; later starts pass the set name alone,
//                                so that the runner resumes where the user
//                                left it
//   menu --help | --version
//
// The start directory is --sets DIR, else QUORVANE_SETS, else the current
// directory; every command runs there. QUORVANE_VRX names the runner
// (default, and always for a login shell: vrx beside this program, else on
// PATH). As a login shell
// (-menu) it reads /etc/default/quorvane (tools/menu/driver_options.h).
// The runner reports where it left its batch (platform/handoff_report.h);
// the driver runs only a batch that passes the checks of
// tools/menu/handoff_check.h. QUORVANE_AUDIT=1 logs each hand-off run;
// after a command that failed the driver says so and waits for a key,
// unless QUORVANE_PAUSE=0. Started as pause or cls (the links of
// tools/menu/command_tools.h), it does that command's work instead.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audit_log.h"
#include "platform/child_wait.h"
#include "platform/cp437.h"
#include "platform/dos_fs.h"
#include "platform/handoff_report.h"
#include "platform/host_env.h"
#include "platform/host_paths.h"
#include "platform/prologue.h"
#include "platform/user_dirs.h"
#include "platform/user_id.h"
#include "tools/menu/audit_line.h"
#include "tools/menu/batch.h"
#include "tools/menu/driver_host.h"
#include "tools/menu/driver_options.h"
#include "tools/menu/handoff_check.h"
#include "tools/menu/terminal_modes.h"

#ifndef QV_VERSION
#define QV_VERSION "unknown"
#endif

namespace {

using qv::driver::Options;

constexpr const char* kUsage =
    "usage: menu [--sets DIR] [SET [x]]\n"
    "Runs the menus of the menu set SET (default DEFAULT) from the directory of\n"
    "the sets (DIR, else QUORVANE_SETS, else the current directory): starts vrx,\n"
    "runs the command picked, and starts vrx again, until the menus are left.\n"
    "As a login shell it reads /etc/default/quorvane. Environment: QUORVANE_SETS,\n"
    "QUORVANE_BATCHDIR, QUORVANE_NETWORK=1, QUORVANE_AUDIT=1, QUORVANE_PAUSE=0,\n"
    "QUORVANE_DRIVES, QUORVANE_VRX. See menu(1).\n";

// The words for the starts after the first: the set name alone.
std::vector<std::string> restart_words(const std::vector<std::string>& words) {
  if (words.empty() || words[0].empty() || words[0][0] == '/' || words[0][0] == '-') return {};
  return {words[0]};
}

struct Cycle {
  std::string start;
  std::string expected_dir;
  std::string vrx;
  qv::DosFs::DriveMap drives;
  bool audit = false;
  bool pause = false;
};

int run_cycles(const Cycle& c, std::vector<std::string> words) {
  std::string last_dir;
  qv::driver::TerminalModes modes;
  for (;;) {
    for (const std::string& dir : {c.expected_dir, last_dir}) {
      if (dir.empty()) continue;
      if (auto problem = qv::driver::clear_old_batch(dir)) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return 1;
      }
    }
    qv::ReportPipe pipe;
    if (!pipe.ok()) {
      std::fprintf(stderr, "menu: no pipe for the runner's report: %s\n", std::strerror(errno));
      return 1;
    }
    std::vector<std::string> cmd{c.vrx};
    cmd.insert(cmd.end(), words.begin(), words.end());
    modes.save();
    const timespec since = qv::driver::start_time();
    const qv::ChildEnd end = qv::driver::run_runner(cmd, c.start, pipe);
    if (qv::driver::ended_abnormally(end)) modes.restore();
    const int status = qv::shell_status(end, 0);
    if (status != 0) return status;
    const auto report = qv::decode_report(pipe.read_all());
    auto taken = qv::driver::take_batch(report, c.expected_dir, since, qv::current_user());
    if (auto* problem = std::get_if<std::string>(&taken)) {
      std::fprintf(stderr, "%s\n", problem->c_str());
      return 1;
    }
    const qv::driver::Batch& batch = std::get<qv::driver::Batch>(taken);
    last_dir = batch.dir;
    const int ran =
        qv::driver::run_handoff({batch.dir, batch.choice1, batch.choice2}, c.drives, c.start);
    if (c.audit)
      qv::audit_log("menu", qv::driver::audit_line(qv::driver::login_name(), qv::audit_terminal(),
                                                   report->set, report->position, batch, ran));
    switch (qv::batch::farewell_of(batch.choice1)) {
      case qv::batch::Farewell::kLeave: return 0;
      case qv::batch::Farewell::kNoSet: return 1;  // the set asked for does not exist
      case qv::batch::Farewell::kNone: break;
    }
    if (c.pause && ran != 0) qv::driver::wait_for_key(qv::driver::failure_line(ran).c_str());
    words = restart_words(words);
  }
}

// An audit asked for with no system log to take it: said once, at the start.
void warn_lost_audit(const Cycle& c) {
  if (c.audit && !qv::audit_reachable())
    std::fprintf(stderr, "menu: QUORVANE_AUDIT=1, but %s: the audit lines are lost\n",
                 qv::audit_unreachable_reason().c_str());
}

}  // namespace

// The one std::get below cannot throw: the other alternative returned first.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
  if (argc > 0)
    if (const auto status = qv::driver::run_as_tool(argv[0])) return *status;
  const Options o = qv::driver::parse_command_line(std::vector<std::string>(argv, argv + argc));
  switch (o.action) {
    case Options::Action::kHelp: std::fputs(kUsage, stdout); return 0;
    case Options::Action::kVersion: std::printf("menu (Quorvane) %s\n", QV_VERSION); return 0;
    case Options::Action::kRefuse: std::fprintf(stderr, "menu: %s\n", o.message.c_str()); return 1;
    case Options::Action::kRun: break;
  }
  std::string defaults_path = qv::driver::defaults_file();
  if (const char* alt = std::getenv("QUORVANE_DEFAULTS"); alt && qv::driver::may_choose_defaults())
    defaults_path = alt;
  std::string warning;
  if (!defaults_path.empty())
    qv::driver::apply_defaults(qv::driver::read_defaults(defaults_path, &warning), o.login);
  std::vector<std::string> words = o.words;
  if (o.login && words.empty())
    if (const char* set = std::getenv("QUORVANE_SET"); set && *set) words = {set};

  qv::driver::leave_interrupts_to_children();
  qv::driver::complete_environment();

  Cycle c;
  const auto start = qv::prologue::enter_start_directory("menu", o.sets, "use --sets DIR");
  if (!start) return 1;
  c.start = *start;
  qv::host::set_variable("QUORVANE_SETS", c.start);  // the runner starts from the same place
  const qv::UserEnv env = qv::UserEnv::from_environment();
  if (const char* bd = std::getenv("QUORVANE_BATCHDIR"); bd && *bd) {
    c.expected_dir = qv::host::is_absolute(bd) ? bd : c.start + "/" + bd;
  } else {
    std::string error;
    auto dir = qv::default_batch_dir(c.start, env, &error);
    if (!dir) {
      std::fprintf(stderr, "menu: no batch directory of your own: %s\n", error.c_str());
      return 1;
    }
    c.expected_dir = *dir;
  }
  const auto drives = qv::prologue::drives_from_environment("menu");
  if (!drives) return 2;
  c.drives = *drives;
  c.vrx = qv::driver::runner_path(o.login);
  c.audit = qv::audit_wanted(std::getenv("QUORVANE_AUDIT"));
  const char* pause = std::getenv("QUORVANE_PAUSE");
  c.pause = !(pause && std::string(pause) == "0");
  warn_lost_audit(c);
  const int status = run_cycles(c, words);
  // Said last, where the farewell's cleared screen leaves it in sight.
  if (!warning.empty()) std::fprintf(stderr, "menu: %s\n", warning.c_str());
  return status;
}
