// vrx: the menu runner's entry point.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/dos_fs.h"
#include "platform/terminal.h"
#include "platform/terminal_settings.h"
#include "errors/errorsys.h"
#include "runner/program.h"
#include "runtime/failure.h"
#include "runtime/runtime.h"
#include "store/publics.h"

namespace {

std::string current_dir() {
  char buf[4096];
  return ::getcwd(buf, sizeof buf) ? buf : "/";
}

std::optional<qv::DosFs> make_fs() {
  const char* spec = std::getenv("QUORVANE_DRIVES");
  std::string error;
  auto drives = qv::DosFs::parse_drives(spec ? spec : "", current_dir(), &error);
  if (!drives) {
    std::fprintf(stderr, "vrx: QUORVANE_DRIVES: %s\n", error.c_str());
    return std::nullopt;
  }
  return qv::DosFs(*drives, current_dir());
}

}  // namespace

int main(int argc, char** argv) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "vrx: standard input and output must be a terminal\n");
    return 2;
  }
  // A terminal that cannot address the cursor gets not one byte of the screen.
  const char* term = std::getenv("TERM");
  if (!qv::term::term_is_full_screen(term)) {
    std::fprintf(stderr, "vrx: a full-screen terminal is needed (TERM is %s)\n",
                 term && *term ? term : "not set");
    return 2;
  }
  auto fs = make_fs();
  if (!fs) return 2;
  std::vector<std::string> words;
  // Command-line words come in the terminal's encoding; the runner works in CP437.
  for (int i = 1; i < argc; ++i) words.push_back(qv::cp437::from_utf8(argv[i]));
  qv::RunOptions opts;
  const char* net = std::getenv("QUORVANE_NETWORK");
  opts.network = net && std::string(net) == "1";

  qv::TerminalPlatform platform(qv::term::settings_from_environment());
  qv::Runtime rt(platform, *fs);
  qv::Publics pub;
  qv::Session session(rt, pub);
  const int status =
      qv::run_program(session, words, opts, qv::contact_lines(std::getenv("QUORVANE_CONTACT")));
  platform.shutdown();
  return status;
}
