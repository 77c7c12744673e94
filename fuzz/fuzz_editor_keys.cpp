// Fuzz target: vrxedit's editor on the headless platform, driven by the
// input bytes as keys. A small set of two menus (a command, a submenu and a
// text item) is made once in a temporary directory under $TMPDIR; every
// input starts from a fresh copy of it. Whatever the keys do, the editor
// must end (by Quit, or when the keys run out) with the set published whole
// and clean: no fault in the set check, no working copy left behind, no
// half-made version beside the set.
//
// Input bytes are keys, one a tick, with two escapes:
//   0xFF n   a function key, F1 .. F12 and their Shift, Ctrl and Alt
//            forms (n % 47 from 0 to 45), or the terminal's Ctrl-C (46)
//   0xFE     a pause of 400 ticks before the next key
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos_fs.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "routines/runtime.h"
#include "sets/publics.h"
#include "sets/set_builder.h"
#include "store/session.h"
#include "tools/vrxedit/editor.h"
#include "tools/vrxedit/set_io.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSet = "FUZZ";
constexpr uint64_t kPause = 400;
// Once the keys have run out, the editor may wait this long before the
// headless platform ends the run.
constexpr uint64_t kIdleLimit = 40;
// Every accepted change writes the set twice (published and working copy),
// so a script is kept short.
constexpr size_t kMaxKeys = 512;

qv::MenuSetDescription small_set() {
  qv::MenuSetDescription d;
  d.titles = {qv::menu_title(1, "Main menu"), qv::menu_title(2, "Tools")};
  d.items = {qv::command_item(1, 1, "Say hello", "echo hello", "Greets"),
             qv::submenu_item(1, 2, "Tools", 2, "More"),
             qv::text_item(1, 3, "About", "Two lines\r\nof text", 20, 2),
             qv::command_item(2, 1, "List", "ls", "Lists")};
  return d;
}

// The temporary directory: pristine/ holds the set as made, start/ the
// start directory each run works in.
struct Place {
  std::string root;
  std::string pristine;
  std::string start;
};

// Made on first use and kept for the process (never destroyed, so the exit
// handler that removes the directory can still read it).
const Place& place() {
  static const Place* const p = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvfuzz-editor.XXXXXX";
    if (!::mkdtemp(tmpl.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    auto* made = new Place{tmpl, tmpl + "/pristine", tmpl + "/start"};
    fs::create_directories(made->pristine);
    qv::build_menu_set(made->pristine, small_set());
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(place().root, ignored);
    });
    return made;
  }();
  return *p;
}

// A fresh copy of the pristine set. libFuzzer's timeout alarm can interrupt
// the copy's system calls; an interrupted copy starts again.
void fresh_start(const Place& p) {
  for (;;) {
    try {
      fs::remove_all(p.start);
      fs::create_directories(p.start);
      fs::copy(p.pristine, p.start + "/" + kSet, fs::copy_options::recursive);
      return;
    } catch (const fs::filesystem_error& e) {
      if (e.code() != std::errc::interrupted) throw;
    }
  }
}

void script_keys(qv::HeadlessPlatform& platform, const uint8_t* data, size_t size) {
  uint64_t at = 1;
  for (size_t i = 0; i < size; ++i) {
    const uint8_t b = data[i];
    if (b == 0xFE) {
      at += kPause;
      continue;
    }
    int code = b;
    if (b == 0xFF && i + 1 < size) {
      const int n = data[++i] % 47;
      // F2 and every other function key are -1 .. -45 (platform/keys.h).
      code = n == 46 ? qv::key::kTerminalCtrlC : n == 0 ? qv::key::kF1 : -n;
    }
    platform.key_at(at++, code);
  }
}

[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "fuzz_editor_keys: %s\n", what.c_str());
  __builtin_trap();
}

// The start directory after a run: the set, its publish lock and the
// versions it replaced (.FUZZ.v1, ...); no working copy, no half-made version.
bool kept(const std::string& name) {
  const std::string hidden = std::string(".") + kSet + ".";
  if (name == kSet || name == hidden + "lock") return true;
  if (name.rfind(hidden + "v", 0) != 0 || name.size() == hidden.size() + 1) return false;
  return name.find_first_not_of("0123456789", hidden.size() + 1) == std::string::npos;
}

void check_leftovers(const Place& p) {
  for (const fs::directory_entry& e : fs::directory_iterator(p.start))
    if (!kept(e.path().filename().string()))
      finding("left behind: " + e.path().filename().string());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxKeys) return -1;  // longer scripts add time, not paths
  const Place& p = place();
  fresh_start(p);
  int status = 0;
  std::string error;
  {
    qv::HeadlessPlatform platform;
    platform.set_idle_limit(kIdleLimit);
    script_keys(platform, data, size);
    qv::DosFs dos({{'C', p.root}}, p.start);
    qv::Runtime rt(platform, dos);
    qv::Publics pub;
    qv::Session session(rt, pub);
    const qv::edit::SetPlace set = qv::edit::place_set(dos, kSet);
    status = qv::edit::run_editor(session, set, qv::edit::SetLock::take(set.host_dir), {}, &error);
  }
  // Quit ends with 0; keys that run out end the run through the headless
  // platform. Anything else is the error screen or a failed start.
  if (status != 0 && error != qv::ScriptExhausted().what())
    finding("status " + std::to_string(status) + (error.empty() ? "" : ": " + error));
  const qv::edit::SetFaults faults = qv::edit::set_faults(p.start + "/" + kSet);
  for (const std::string& f : faults.lines) std::fprintf(stderr, "  %s\n", f.c_str());
  if (faults.unreadable || !faults.lines.empty()) finding("the published set has faults");
  check_leftovers(p);
  return 0;
}
