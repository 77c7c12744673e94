// The hand-off batch files, CHGTOLOCAL and RESETSTUFF.
#include "runner/handoff.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/file_io.h"
#include "platform/handoff_report.h"
#include "platform/host_file.h"
#include "platform/host_paths.h"
#include "platform/keys.h"
#include "platform/sha256.h"
#include "routines/strings.h"
#include "routines/system.h"
#include "runtime/failure.h"
#include "runtime/files.h"
#include "screen/boxes.h"
#include "store/settings.h"

namespace qv {
namespace {

constexpr std::string_view kCrLf = "\r\n";

std::string farewell(std::string_view echo_line) {
  std::string t;
  t.append("echo off").append(kCrLf);
  t.append("cls").append(kCrLf);
  t.append(echo_line).append(kCrLf);
  t.append("cd \\").append(kCrLf);
  return t;
}

bool is_blank(std::string_view s) { return alltrim(s).empty(); }

// The batch-directory error: four lines and an empty one, each on a new
// line, then one keystroke (kept in DUMMY). True when that key was Esc.
bool report_batch_dir_failure(Session& s, const std::string& dir) {
  Display& scr = s.rt.display;
  scr.qout("Quorvane ERROR!");
  scr.qout("Could not create directory " + alltrim(dir));
  scr.qout("  on drive " + s.pub.XBATCHDRIV);
  scr.qout("Press a key to continue...");
  scr.qout("");
  const int key = s.rt.keyboard.wait_key();
  s.pub.DUMMY = Value::number(key);
  return key == key::kEsc;
}

}  // namespace

std::string no_set_batch(std::string_view set_name) {
  return farewell("echo There is no " + upper(set_name) + " menu set defined...");
}

std::string leave_batch(std::string_view display_name) {
  if (display_name == "DEFAULT") return farewell("echo Type MENU to redisplay the menus...");
  return farewell("echo Type MENU " + std::string(display_name) + " to redisplay the menus...");
}

std::string args_batch(std::string_view typed_args) { return "choice2 " + alltrim(typed_args); }

void write_handoff(Session& s, std::string_view file_name, std::string_view text) {
  memowrit(s.rt.fs, file_name, text);
}

std::optional<std::string> batch_dir_for(Session& s, std::string_view mdir) {
  if (!s.place.batch_dir.empty()) return s.place.batch_dir;
  if (s.pub.XLAN_ENV || s.place.default_batch.empty()) {
    if (!CHGTOLOCAL(s, mdir)) return std::nullopt;
    return s.rt.fs.host_cwd();
  }
  return s.place.default_batch;
}

namespace {

// Where hand-off file `name` goes: through the runtime's file names (an
// existing entry of any case is reused) when `dir` is its current
// directory, else straight in `dir`.
std::optional<std::string> handoff_path(Session& s, const std::string& dir, bool in_fs_cwd,
                                        const std::string& name) {
  if (in_fs_cwd) return s.rt.fs.place(name);
  return dir + "/" + name;
}

// Writes `text` and its end byte; `digest` gets the SHA-256 of the bytes
// written, for the report.
bool write_batch(const std::optional<std::string>& path, const std::string& text,
                 std::string* digest) {
  if (!path) return false;
  std::string bytes = text;
  bytes.push_back('\x1a');
  if (replace_file(*path, bytes, /*remove_on_failure=*/true) != WriteResult::kWritten) return false;
  *digest = sha256_hex(bytes);
  return true;
}

// Whether a choice1.bat is left at `path` after a failed hand-off: the
// command of an earlier run, which whoever runs the batch next would run.
bool old_batch_stays(const std::string& path) { return host::exists(path); }

}  // namespace

// A command with arguments is a pair: choice1.bat calls choice2.bat. So that
// no moment leaves a new half beside an old one, the old choice1.bat goes
// first, then choice2.bat is written, and choice1.bat last; a kill in
// between leaves no choice1.bat, which runs nothing.
void leave_files(Session& s, const std::string& dir, const std::string& position,
                 const std::string& choice1, const std::optional<std::string>& choice2) {
  HandoffReport report;
  const bool in_fs_cwd = dir == s.rt.fs.host_cwd();
  const auto path1 = handoff_path(s, dir, in_fs_cwd, "choice1.bat");
  std::string failure;
  auto fail = [&](const std::string& name) {
    if (!report.failed.empty()) return;
    report.failed = name + " in " + dir + ": " + std::strerror(errno);
    failure = dir + "/" + name + ": " + std::strerror(errno);
  };
  if (choice2) {
    if (path1 && !remove_host_file(*path1) && errno != ENOENT) fail("choice1.bat");
    if (report.failed.empty() &&
        !write_batch(handoff_path(s, dir, in_fs_cwd, "choice2.bat"), *choice2, &report.choice2))
      fail("choice2.bat");
  }
  if (report.failed.empty() && !write_batch(path1, choice1, &report.choice1)) fail("choice1.bat");
  if (!report.failed.empty() && path1 && old_batch_stays(*path1))
    s.handoff_failure = failure + "; the old choice1.bat is still there";
  if (report.failed.empty()) {
    report.dir = dir;
    report.position = position;
    report.set = s.set_host_dir;
  }
  send_report(s.place.report_fd, report);
}

bool CHGTOLOCAL(Session& s, std::string_view mdir) {
  Publics& p = s.pub;
  DosFs& fs = s.rt.fs;
  bool cancelled = false;
  if (p.XLAN_ENV) {
    setdrive_routine(fs, p.XBATCHDRIV);
    if (!p.XBATCHDIR || is_blank(*p.XBATCHDIR)) p.XBATCHDIR = "\\vrx";
    if (!isdir_routine(fs, *p.XBATCHDIR) && !mkdir_routine(fs, *p.XBATCHDIR))
      cancelled = report_batch_dir_failure(s, *p.XBATCHDIR);
    // When the directory is still missing this fails silently, and the
    // files go to the current directory of the batch drive.
    chdir_routine(fs, *p.XBATCHDIR);
  } else if (!mdir.empty()) {
    chdir_routine(fs, mdir);
  }
  return !cancelled;
}

// Statement line of RESETSTUFF that a failure reports: the settings saved
// (a settings file that cannot be written fails here).
constexpr int kResetstuffSave = 4;

void RESETSTUFF(Session& s, int fromeditor) {
  ProcFrame frame(s.rt.procs, "RESETSTUFF");
  Display& scr = s.rt.display;
  scr.set_standard(static_cast<uint8_t>(s.pub.MMSTDCLR));
  scr.set_enhanced(static_cast<uint8_t>(s.pub.MMENHCLR));
  scr.set_unselected(static_cast<uint8_t>(s.pub.MMENHCLR));
  const int row = fromeditor == kRunMode ? 12 : 11;
  SUPERBOX(s, row, 31, row, 47);
  scr.say(row, 31, "...please wait...");
  if (s.mouse.present()) s.mouse.trap_free();
  frame.line(kResetstuffSave);
  SAVESETTIN(s);
  scr.set_standard(15);
  scr.set_cursor(true);
  scr.present();
}

void hand_off(Session& s, int fromeditor, const std::string& choice1,
              const std::optional<std::string>& choice2) {
  DosFs& fs = s.rt.fs;
  const char drive = fs.current_drive();
  const std::string dir = fs.current_dir(drive).value_or("");
  RESETSTUFF(s, fromeditor);
  s.rt.display.set_cursor(false);
  std::string position;
  if (s.pub.NETWORKRUN)
    position = s.user_state ? s.user_state->path() : "";
  else
    position = fs.find("settings.dat").value_or("");
  const std::optional<std::string> batch_dir = batch_dir_for(s, "..");
  if (!batch_dir) {
    fs.set_current_drive(drive);
    fs.change_dir(std::string(1, drive) + ":\\" + dir);
    if (s.mouse.present()) s.mouse.trap_set();
    return;
  }
  leave_files(s, *batch_dir, position, choice1, choice2);
  s.rt.tables.close_all();
  s.rt.display.set_cursor(true);
  s.rt.quit();
}

}  // namespace qv
