// vrx: the menu runner's entry point.
//
//   vrx [SET [x]]       the start-up contract: the set name and the start
//   vrx --help          this usage; vrx --version: the version
//
// The start directory, which holds the set directories, is QUORVANE_SETS,
// else the current directory. The hand-off files go to QUORVANE_BATCHDIR,
// else the LAN batch directory of the set's settings, else the start
// directory when it is the user's own and nobody else can write it, else a
// private directory of the user's (platform/user_dirs.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "errors/errorsys.h"
#include "platform/audit_log.h"
#include "platform/cp437.h"
#include "platform/dos_fs.h"
#include "platform/handoff_report.h"
#include "platform/host_paths.h"
#include "platform/prologue.h"
#include "platform/screen_platform.h"
#include "platform/user_dirs.h"
#include "routines/runtime.h"
#include "runner/program.h"
#include "runtime/failure.h"
#include "sets/publics.h"

#ifndef QV_VERSION
#define QV_VERSION "unknown"
#endif

namespace {

constexpr const char* kUsage =
    "usage: vrx [SET [x]]\n"
    "Shows the menus of the menu set SET (default DEFAULT); with a second word it\n"
    "starts at the top menu, else where the last run left off. It is started by\n"
    "the driver, menu, which runs the command picked and starts it again.\n"
    "Environment: QUORVANE_SETS (the directory of the sets), QUORVANE_BATCHDIR,\n"
    "QUORVANE_NETWORK=1 or 0, QUORVANE_DRIVES, QUORVANE_AUDIT=1, QUORVANE_MOUSE,\n"
    "QUORVANE_PRINTER, QUORVANE_CONTACT. See vrx(1).\n";

// The driver runs batches only from a directory owned by the user or root
// that nobody else can write and that is no symbolic link; a batch written
// anywhere else would be refused, and would lie there with its command for
// anyone to read or change. False (with the reason printed) for such a one.
bool batch_dir_is_runnable(const std::string& dir, const decltype(qv::UserEnv::uid)& uid) {
  if (const auto why = qv::unsafe_dir_reason(dir, uid)) {
    std::fprintf(stderr, "vrx: not writing batches into %s: %s\n", dir.c_str(), why->c_str());
    return false;
  }
  return true;
}

// Where the files of this run go; false (with the reason printed) when no
// batch directory of the user's can be found or made.
bool make_placement(const std::string& start, qv::Placement* place) {
  const qv::UserEnv env = qv::UserEnv::from_environment();
  place->report_fd = qv::report_fd_from(std::getenv(qv::kHandoffFdVariable));
  place->state_dir = qv::state_dir(env);
  if (const char* bd = std::getenv("QUORVANE_BATCHDIR"); bd && *bd) {
    place->batch_dir = qv::host::is_absolute(bd) ? bd : start + "/" + bd;
    return batch_dir_is_runnable(place->batch_dir, env.uid);
  }
  std::string error;
  auto dir = qv::default_batch_dir(start, env, &error);
  if (!dir) {
    std::fprintf(stderr, "vrx: no batch directory of your own: %s\n", error.c_str());
    return false;
  }
  place->default_batch = *dir;
  return true;
}

// The one line of a run that ended with status 1 because its batch could
// not be written, once the terminal is itself again.
void report_unwritten_handoff(const qv::Session& s, int status) {
  if (status == 1 && !s.handoff_failure.empty())
    std::fprintf(stderr, "vrx: cannot write %s\n", s.handoff_failure.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("vrx (Quorvane) %s\n", QV_VERSION);
    return 0;
  }
  const auto start = qv::prologue::screen_program_start("vrx");
  if (!start) return 2;
  qv::DosFs fs(start->drives, start->dir);
  std::vector<std::string> words;
  // Command-line words come in the terminal's encoding; the runner works in CP437.
  for (int i = 1; i < argc; ++i) words.push_back(qv::cp437::from_utf8(argv[i]));
  qv::RunOptions opts;
  const char* net = std::getenv("QUORVANE_NETWORK");
  opts.network = net && std::string(net) == "1";
  opts.network_refused = net && std::string(net) == "0";
  opts.audit = qv::audit_wanted(std::getenv("QUORVANE_AUDIT"));

  qv::Placement place;
  if (!make_placement(start->dir, &place)) return 2;

  const auto platform = qv::make_screen_platform();
  qv::Runtime rt(*platform, fs);
  qv::Publics pub;
  qv::Session session(rt, pub);
  session.place = place;
  const int status =
      qv::run_program(session, words, opts, qv::contact_lines(std::getenv("QUORVANE_CONTACT")));
  platform->shutdown();
  report_unwritten_handoff(session, status);
  return status;
}
