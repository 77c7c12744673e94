// vrxedit: the menu editor's entry point.
//
//   vrxedit [SET]      edit menu set SET (DEFAULT when none is given)
//   vrxedit --help     the usage
//   vrxedit --version  the version
//
// The set is a directory below the start directory: QUORVANE_SETS when it
// is set, else the current directory. QUORVANE_DRIVES maps drive letters
// as for vrx.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "errors/errorsys.h"
#include "platform/cp437.h"
#include "platform/dos_fs.h"
#include "platform/prologue.h"
#include "platform/screen_platform.h"
#include "routines/runtime.h"
#include "sets/publics.h"
#include "store/session.h"
#include "tools/vrxedit/editor.h"
#include "tools/vrxedit/salvage.h"

namespace {

constexpr const char* kVersion = "vrxedit (Quorvane) 1.1";

void usage(std::FILE* to) {
  std::fprintf(to,
               "Usage: vrxedit [SET]\n"
               "Edit the menu set SET (DEFAULT when none is given) on the screens the\n"
               "users see. The set is a directory below $QUORVANE_SETS, or below the\n"
               "current directory when that is not set; a set that does not exist is\n"
               "created after a question. Press / for the commands.\n"
               "\n"
               "  --help     show this help and exit\n"
               "  --version  show the version and exit\n");
}

// What is wrong with the command line, or nothing: one word at most, and
// no option but --help and --version.
std::string usage_error(const std::vector<std::string>& words) {
  if (!words.empty() && !words[0].empty() && words[0][0] == '-')
    return "unknown option " + words[0];
  if (words.size() > 1) return "one set at a time: " + words[1] + " is one word too many";
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  if (!words.empty() && words[0] == "--help") {
    usage(stdout);
    return 0;
  }
  if (!words.empty() && words[0] == "--version") {
    std::printf("%s\n", kVersion);
    return 0;
  }
  if (const std::string wrong = usage_error(words); !wrong.empty()) {
    std::fprintf(stderr, "vrxedit: %s\nTry 'vrxedit --help'.\n", wrong.c_str());
    return 2;
  }
  // Nothing is written, the set's lock included, before every check passed.
  const auto start = qv::prologue::screen_program_start("vrxedit");
  if (!start) return 2;
  qv::DosFs fs(start->drives, start->dir);
  const std::string name = words.empty() ? "DEFAULT" : qv::cp437::from_utf8(words[0]);
  const qv::edit::SetPlace place = qv::edit::place_set(fs, name);
  std::optional<qv::edit::SetLock> lock;  // a new set's is taken once it is agreed
  try {
    if (qv::edit::holds_a_table(place.host_dir))
      lock.emplace(qv::edit::SetLock::take(place.host_dir));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vrxedit: %s: %s\n", place.display.c_str(), e.what());
    return 1;
  }
  const auto platform = qv::make_screen_platform();
  qv::Runtime rt(*platform, fs);
  qv::Publics pub;
  qv::Session session(rt, pub);
  std::string failed;
  const int status = qv::edit::run_editor(
      session, place, std::move(lock), qv::contact_lines(std::getenv("QUORVANE_CONTACT")), &failed);
  platform->shutdown();
  if (status == 0) qv::clear_screen_after_end();  // the shell prompt on a clear screen
  if (!failed.empty())
    std::fprintf(stderr, "vrxedit: %s: %s\n", place.display.c_str(), failed.c_str());
  return status;
}
