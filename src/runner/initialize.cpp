// INITIALIZE, step by step in the order the later steps rely on: every
// default is set before the settings file is restored, so the file
// overrides them.
#include "runner/initialize.h"

#include <unistd.h>

#include <filesystem>

#include "input/keymodes.h"
#include "platform/dir_sharing.h"
#include "platform/host_entries.h"
#include "platform/user_id.h"
#include "routines/attrs.h"
#include "routines/strings.h"
#include "routines/system.h"
#include "runtime/failure.h"
#include "screen/colors.h"
#include "sets/live_version.h"
#include "store/menu_store.h"
#include "store/settings.h"

namespace qv {
namespace {

const std::string kFrame1 = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3";
const std::string kFrame2 = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";

void set_defaults(Publics& p) {
  p.RELATIVEPO = 0;
  p.XUSERHELP = "";
  p.XDISPDATE = true;
  p.XDISPTIME = true;
  p.XWRAPPING = whole_number(2);
  p.XSHADOWING = true;
  p.XALLOWESC = true;
  p.XITEMHIST = "";
  p.XMENUHIST = "";
  p.XSCRIMAGE = "";
}

// Entry fields, deleted records and the cursor as the runner wants them.
void set_runtime(Runtime& rt) {
  GetSettings& g = rt.gets.settings;
  g.scoreboard = false;
  rt.tables.set_deleted(true);
  g.escape = false;
  g.confirm = true;
  rt.display.set_cursor(false);
  rt.gets.set_delimiter_chars("[]");
  g.delimiters = true;
}

// The display name: the last component of the current directory, trimmed,
// upper case.
std::string display_name(const DosFs& fs) {
  const std::string dir = curdir_routine(fs, "");
  const int slash = atlast('\\', dir);
  return upper(alltrim(std::string_view(dir).substr(static_cast<size_t>(slash))));
}

// Whether the set directory is shared with others by where it is: the
// user does not own it, someone besides its owner can write it, or it lies
// on a file system that keeps file locks to each machine (where runners on
// other machines cannot be learnt of), unless the user said
// QUORVANE_NETWORK=0 to that last one.
bool shared_by_place(const std::string& dir, const RunOptions& opts) {
  const auto facts = dir_sharing(dir, current_user());
  if (!facts) return true;
  if (!facts->users_own || facts->others_can_write) return true;
  return facts->locks_stay_local && !opts.network_refused;
}

// A set that is shared by where it is, that this user must not write, or
// that runners already hold in network-run mode, is run in network-run
// mode: nothing is written into it. Ordinary mode is for the owner of a set
// that nobody else can write.
// Both the set directory and the live version it names (the same one for a
// set kept in place) must be the user's alone.
bool set_is_shared(Session& s, const RunOptions& opts) {
  const std::string dir = s.rt.fs.host_cwd();
  // A set kept in place is its own live version: one look at it answers both.
  return shared_by_place(s.set_host_dir, opts) ||
         (dir != s.set_host_dir && shared_by_place(dir, opts)) ||
         ::access(dir.c_str(), W_OK) != 0 || held_by_shared_openers(s.rt);
}

// In network-run mode each user's position lives in a state file of their
// own, named after the set directory's canonical path.
void keep_users_own_place(Session& s) {
  if (s.place.state_dir.empty()) return;
  const auto canonical = host::resolved(s.set_host_dir);
  if (!canonical) return;
  const std::string name = UserState::file_name_for(*canonical);
  s.user_state.emplace(s.place.state_dir + "/" + name, current_user());
  restore_user_place(s);
}

void set_up_mouse(Session& s) {
  if (!s.mouse.present()) return;
  s.mouse.set_speed(32);
  const int left[] = {13};
  const int right[] = {27};
  s.mouse.trap(0, left);
  s.mouse.trap(1, right);
  s.pub.FEEDRATE = cputype_routine() == 8086 ? 1 : 2;
}

// A set published by pointer keeps its tables in its live version, a
// directory beside the set directory: the run works in that directory, read
// once here (one open of the pointer when the set has none). A pointer that
// names no version is a damaged file of the set.
bool enter_version(Runtime& rt, const LiveVersion& live) {
  if (live.kind == LiveVersion::Kind::kInPlace) return true;
  if (live.kind == LiveVersion::Kind::kBad)
    throw Failure(FailureKind::kOpenError, "", {Value(std::string(kLivePointer))}).detail(live.why);
  return rt.fs.change_dir("..\\" + std::filesystem::path(live.dir).filename().string());
}

bool enter_live_version(Runtime& rt) { return enter_version(rt, live_version(rt.fs.host_cwd())); }

// The set's tables. A set directory that holds neither tables nor a pointer
// may be a new set whose publisher died before writing the pointer, or its
// pointer may have been out of sight for the moment of a rename: then the
// version it names, or the one left whole, is opened (looked for only here,
// so that a set that opens costs no more).
bool open_set_tables(Session& s, OpenLines lines) {
  Runtime& rt = s.rt;
  if (open_menu_set(rt, lines, &s.set_dir_opened)) return true;
  if (rt.fs.host_cwd() != s.set_host_dir) return false;
  const LiveVersion left = version_left_behind(s.set_host_dir);
  if (left.kind == LiveVersion::Kind::kInPlace || !enter_version(rt, left)) return false;
  return open_menu_set(rt, lines, &s.set_dir_opened);
}

}  // namespace

// Statement lines of INITIALIZE that a failure reports: the item table
// opened, the title table opened, the settings restored.
constexpr int kInitializeOpenItems = 11;
constexpr int kInitializeOpenTitles = 12;
constexpr int kInitializeRestoreSettings = 15;

bool INITIALIZE(Session& s, std::string_view directory, int fromeditor, const RunOptions& opts) {
  ProcFrame frame(s.rt.procs, "INITIALIZE");
  Publics& p = s.pub;
  Runtime& rt = s.rt;
  p.MONOCHROME = false;
  p.NETWORKRUN = opts.network && fromeditor == kRunMode;
  rt.tables.set_exclusive(!p.NETWORKRUN);
  p.XBATCHDRIV = "";
  p.CRLF = "\r\n";
  p.XCURRSET = std::string(directory);
  if (!chdir_routine(rt.fs, p.XCURRSET)) return false;
  s.set_host_dir = rt.fs.host_cwd();
  const std::string shown_name = display_name(rt.fs);
  if (!enter_live_version(rt)) return false;
  if (fromeditor == kRunMode && !p.NETWORKRUN && set_is_shared(s, opts)) {
    p.NETWORKRUN = true;
    rt.tables.set_exclusive(false);
  }
  INITCOLORS(p);
  rt.gets.set_insert(true);
  set_defaults(p);
  blinkbit_routine(rt.display, false);
  set_runtime(rt);
  p.XINACTMINS = whole_number(5);
  p.FRAME1 = kFrame1;
  p.FRAME2 = kFrame2;
  if (!open_set_tables(s, {kInitializeOpenItems, kInitializeOpenTitles})) return false;
  p.XCURRMENU = whole_number(1);
  p.XCURRITEM = whole_number(1);
  p.XCURRCOUNT = whole_number(0);
  frame.line(kInitializeRestoreSettings);
  restore_settings(s);
  if (p.NETWORKRUN) keep_users_own_place(s);
  p.XCURRSET = shown_name;
  SETCOLORS(s);
  p.SHADOWING = p.COLORMON && p.XSHADOWING;
  set_up_mouse(s);
  const int wrap = whole(p.XWRAPPING);
  p.WRAPPING = wrap == 1 || (wrap == 2 && !s.mouse.present());
  keys_mode(rt.keyboard, s.mouse, "CALLS", p.FEEDRATE);
  for (Value& slot : p.HELPARRAY) slot = Value("");
  rt.keyboard.set_typeahead(100);
  rt.keyboard.clear();
  return true;
}

}  // namespace qv
