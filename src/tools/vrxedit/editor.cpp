// The editor: start-up, the menu loop in edit mode and the commands.
#include "tools/vrxedit/editor.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "engine/memvars.h"
#include "errors/errorsys.h"
#include "platform/keys.h"
#include "routines/strings.h"
#include "runner/initialize.h"
#include "runner/menu_loop.h"
#include "runtime/failure.h"
#include "screen/boxes.h"
#include "screen/colors.h"
#include "screen/menu_window.h"
#include "screen/redisplay.h"
#include "sets/publish.h"
#include "store/menu_store.h"
#include "tools/vrxedit/fields.h"
#include "tools/vrxedit/form.h"
#include "tools/vrxedit/item_form.h"
#include "tools/vrxedit/menu_forms.h"
#include "tools/vrxedit/salvage.h"
#include "tools/vrxedit/settings_form.h"

namespace qv::edit {
namespace fs = std::filesystem;
namespace {

// Runs the menu set editor on top of the runner's own menu loop. The set is read into memory,
// repaired or created if need be, and written to a working directory that the runner opens and
// shows. A command key ends the menu picker, the command then changes the set in memory, and
// commit() writes the result to the real set before the working copy is rebuilt from it. When that
// write fails, the last written state comes back. run_editor() drives this, turns the ways out
// into an exit status and removes the working copy; run() may start only after open() has returned
// true.
constexpr const char* kCommandProc = "COMMANDMEN";
// The key that ends the picker (or the empty-menu wait) when "/" asks for
// the command box: the picker's callback ends on it without a pick.
constexpr int kEndPicker = key::kCtrlLeft;

std::string menus_text(size_t n) { return std::to_string(n) + (n == 1 ? " menu" : " menus"); }

// A fault line cut into rows of at most `width` columns, at blanks where it
// can be; the rows after the first are indented by two, so each fault reads
// as one piece.
std::vector<std::string> fault_rows(const std::string& line, size_t width) {
  // For width 10, "missing menu title" gives "missing", "  menu" and "  title": the indent counts
  // towards the width.
  std::vector<std::string> rows;
  std::string rest = line;
  std::string indent;
  while (indent.size() + rest.size() > width) {
    const size_t room = width - indent.size();
    // The search includes the position just past the room, so a word that ends exactly at the edge
    // stays on the row. With no blank to cut at, the word itself is split.
    size_t cut = rest.rfind(' ', room);
    if (cut == std::string::npos || cut == 0) cut = room;
    rows.push_back(indent + rest.substr(0, cut));
    rest = rest.substr(cut);
    while (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
    indent = "  ";
  }
  rows.push_back(indent + rest);
  return rows;
}

class Editor {
 public:
  Editor(Session& s, SetPlace place, std::optional<SetLock> lock)
      : s_(s), place_(std::move(place)), lock_(std::move(lock)) {}

  // Reads (or creates) the set; false when the user chose to leave.
  bool open();
  [[noreturn]] void run();
  // Whether open() left because the set could not be repaired.
  bool refused() const { return refused_; }
  // The names of the commands, in the command box's order.
  static const std::vector<std::string>& names();

 private:
  // Menu and item are read from the runner's public variables at each call and not stored here, so
  // they follow the user's moves, and also change as soon as a command sets XCURRITEM.
  int menu() const { return whole(s_.pub.XCURRMENU); }
  int current() const { return whole(s_.pub.XCURRITEM); }
  int count() const { return set_.item_count(menu()); }

  bool create_set();
  // Leaves a set it cannot read or repair as it is, the faults listed.
  bool leave(const std::vector<std::string>& faults, const std::string& why);
  // The faults of the set and what the repair would do, then `last` at the foot.
  void list_faults(const std::vector<std::string>& faults, const std::vector<std::string>& repairs,
                   const std::string& last);
  bool repair_set(const std::vector<std::string>& faults, const std::vector<std::string>& repairs);
  void start_session();
  bool commit();
  // The editor's copy from the published version: read again, or its
  // unchanged items pointed at it (false when they cannot be).
  void reread();
  bool rebind();
  void refresh_work_copy();
  void bind_commands(bool on);
  void after_redisplay();
  // The command box's commands, in order, each started by its first
  // letter too: the one table that names them and runs them.
  struct Command {
    const char* name;
    void (Editor::*run)();
  };
  static const std::vector<Command>& commands();
  void run_command(int command);
  [[noreturn]] void quit();

  void add_item();
  void edit_item();
  void delete_item();
  void move_item();
  void edit_title();
  void edit_colours();
  void edit_settings();
  void give_submenu(int place);
  MenuColours menu_colours() const;
  void preview(const MenuColours& c);

  Session& s_;
  SetPlace place_;
  std::optional<SetLock> lock_;
  EditSet set_;
  // Set by the key procedure and cleared by after_redisplay(), to tell a picker ended for a
  // command from any other pass of the menu loop.
  bool command_ = false;
  bool refused_ = false;
};

// --- Start-up ---

bool Editor::open() {
  Publics& p = s_.pub;
  INITCOLORS(p);
  SETCOLORS(s_);
  p.SHADOWING = p.COLORMON;
  if (!lock_) return create_set();
  // A set that needs no repair is shown at once, its menus read as they
  // are shown; any doubt sends it through the full check below.
  if (auto sound = open_sound_set(place_.host_dir)) {
    set_ = std::move(*sound);
    start_session();
    return true;
  }
  // Any table makes a set, however damaged: its faults are listed and what
  // can be repaired without losing a record is offered, never a new set.
  const SetFaults check = set_faults(place_.host_dir);
  const std::vector<std::string>& faults = check.lines;
  Salvage disk = salvage_set(place_.host_dir);
  if (!disk.refused.empty()) return leave(faults, disk.refused);
  set_ = EditSet(std::move(disk.tables));
  if (!faults.empty() || !disk.done.empty()) {
    EditSet repaired = set_;
    const EditSet::Repair plan = repaired.repair();
    if (!plan.refused.empty()) return leave(faults, plan.refused);
    std::vector<std::string> repairs = disk.done;
    repairs.insert(repairs.end(), plan.done.begin(), plan.done.end());
    if (!repair_set(faults, repairs)) return false;
    set_ = std::move(repaired);
    publish(*lock_, place_.host_dir, set_, disk.settings);
    const size_t left = set_faults(place_.host_dir).lines.size();
    if (left > 0)
      notice(s_, std::to_string(left) + (left == 1 ? " fault remains" : " faults remain") +
                     " that the editor cannot repair");
  }
  start_session();
  return true;
}

bool Editor::create_set() {
  Display& scr = s_.rt.display;
  scr.set_standard(static_cast<uint8_t>(s_.pub.GFRAMECLR));
  scr.cls(scr.current_attr());
  scr.say(11, 2, "Menu set " + place_.display + " does not exist.");
  scr.say(12, 2, "Create it? (Y/N)");
  if (!GETYES(s_)) return false;
  lock_.emplace(SetLock::take(place_.host_dir));
  if (holds_a_table(place_.host_dir))
    throw PublishRefused("the set was made by someone else while the question was asked");
  set_ = EditSet::fresh("Main menu", default_menu_colours());
  publish(*lock_, place_.host_dir, set_, {});
  start_session();
  return true;
}

bool Editor::leave(const std::vector<std::string>& faults, const std::string& why) {
  list_faults(faults, {}, "The set is left as it is: " + why);
  s_.rt.keyboard.inkey(0);
  refused_ = true;
  return false;
}

void Editor::list_faults(const std::vector<std::string>& faults,
                         const std::vector<std::string>& repairs, const std::string& last) {
  Display& scr = s_.rt.display;
  scr.set_standard(static_cast<uint8_t>(s_.pub.GFRAMECLR));
  scr.cls(scr.current_attr());
  scr.say(0, 2, "Menu set " + place_.display + " has faults:");
  std::vector<std::string> lines = faults;
  if (!repairs.empty()) lines.emplace_back("The repair will do this:");
  for (const std::string& r : repairs) lines.push_back("- " + r);
  // Rows 2 to 20 hold the lines, each whole or not at all.
  constexpr int kFirstRow = 2;
  constexpr int kLastRow = 20;
  int row = kFirstRow;
  size_t shown = 0;
  for (; shown < lines.size(); ++shown) {
    const std::vector<std::string> rows = fault_rows(lines[shown], 76);
    if (row + static_cast<int>(rows.size()) - 1 > kLastRow) break;
    for (const std::string& r : rows) scr.say(row++, 2, r);
  }
  if (shown < lines.size())
    scr.say(21, 2, "... and " + std::to_string(lines.size() - shown) + " more");
  const std::vector<std::string> foot = fault_rows(last, 76);
  row = foot.size() == 1 ? 23 : 22;
  for (const std::string& r : foot)
    if (row <= 24) scr.say(row++, 2, r);
}

bool Editor::repair_set(const std::vector<std::string>& faults,
                        const std::vector<std::string>& repairs) {
  list_faults(faults, repairs, "Repair what can be repaired (N leaves without writing)? (Y/N)");
  return GETYES(s_);
}

void Editor::start_session() {
  copy_set_files(place_.host_dir, place_.work_host);
  Publics& p = s_.pub;
  if (!INITIALIZE(s_, place_.work_dos, kEditMode, RunOptions{}))
    throw Failure(FailureKind::kOpenError, "USE", {Value(place_.work_dos)});
  p.XCURRSET = place_.display;
  p.XMENUHIST = "";
  p.XITEMHIST = "";
  p.XCURRMENU = whole_number(1);
  p.XCURRITEM = whole_number(1);
}

// --- Publishing ---

bool Editor::commit() {
  const std::vector<memvar::Record> settings = settings_records(s_.pub);
  try {
    publish(*lock_, place_.host_dir, set_, settings);
  } catch (const std::exception& e) {
    // The published version stands as it was: the editor goes on from it.
    reread();
    refresh_work_copy();
    notice(s_, std::string("The set could not be written: ") + e.what());
    return false;
  }
  // The items are read from the version just published from now on: a
  // change to items lays the set out again, so that only the menus shown
  // are held; otherwise its item table is a copy of the one read.
  if (set_.items_changed() || !set_.file() || !rebind()) reread();
  refresh_work_copy();
  return true;
}

bool Editor::rebind() {
  try {
    return set_.rebind(std::make_shared<const SetFile>(place_.host_dir));
  } catch (const std::exception&) {
    return false;
  }
}

void Editor::reread() {
  if (auto sound = open_sound_set(place_.host_dir))
    set_ = std::move(*sound);
  else
    set_ = EditSet(salvage_set(place_.host_dir).tables);
}

// The screens read the version that stands published (the one just
// written, or after a failed write the one before): its files are copied,
// so the set is written once per change.
void Editor::refresh_work_copy() {
  s_.rt.tables.close_all();
  copy_set_files(place_.host_dir, place_.work_host);
  open_menu_set(s_.rt);
}

// --- The loop ---

void Editor::bind_commands(bool on) {
  Keyboard& kb = s_.rt.keyboard;
  kb.set_key(key::kCtrlQ, on ? kCommandProc : "");
  kb.set_key('/', on ? kCommandProc : "");
}

void Editor::run() {
  // Does no more than note the request and end the picker; the command itself runs from
  // after_redisplay(), when the picker is no longer active. The registration is tied to this
  // scope, which lasts as long as the menu loop, and it comes before the keys are bound to its
  // name.
  ScopedProcedure commands(s_.rt.registry, kCommandProc, [this](Args) {
    command_ = true;
    s_.rt.keyboard.push_ahead(kEndPicker);
    return Value(true);
  });
  bind_commands(true);
  DISPLAYMEN(s_, kEditMode, [this] { after_redisplay(); });
}

void Editor::after_redisplay() {
  if (!command_) return;
  command_ = false;
  bind_commands(false);
  const int command = command_box(s_, names());
  if (command > 0) run_command(command);
  bind_commands(true);
}

// Quit leaves a clear screen, as the runner's farewell does.
void Editor::quit() {
  Display& scr = s_.rt.display;
  scr.set_standard(7);
  scr.cls(7);
  scr.move_cursor(0, 0);
  s_.rt.quit();
}

const std::vector<Editor::Command>& Editor::commands() {
  static const std::vector<Command> table = {
      {"Add an item", &Editor::add_item},          {"Edit this item", &Editor::edit_item},
      {"Delete this item", &Editor::delete_item},  {"Move this item", &Editor::move_item},
      {"Title of this menu", &Editor::edit_title}, {"Colours of this menu", &Editor::edit_colours},
      {"Set settings", &Editor::edit_settings},    {"Quit", &Editor::quit},
  };
  return table;
}

const std::vector<std::string>& Editor::names() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> out;
    for (const Command& c : commands()) out.emplace_back(c.name);
    return out;
  }();
  return all;
}

void Editor::run_command(int command) {
  const auto& table = commands();
  if (command >= 1 && static_cast<size_t>(command) <= table.size())
    (this->*table[static_cast<size_t>(command) - 1].run)();
}

// --- Items ---

MenuColours Editor::menu_colours() const {
  const TitleRecord* t = set_.title(menu());
  return t ? colours_of(*t) : default_menu_colours();
}

// A submenu item that opens no menu yet gets a new one.
void Editor::give_submenu(int place) {
  const ItemRecord* r = set_.item(menu(), place);
  if (!r || r->ITEMTYPE != static_cast<double>(kSubmenuItem)) return;
  const int link = static_cast<int>(std::lround(r->SUBMENUNUM));
  // A link to a menu that has a title or items is left alone. A new menu is made only for a link
  // of 0 or less, or for a number with no records behind it.
  if (link > 0 && (set_.title(link) || set_.item_count(link) > 0)) return;
  set_.add_submenu(menu(), place, menu_colours());
}

void Editor::add_item() {
  if (count() >= kMaxItems) {
    notice(s_, "A menu holds at most 99 items");
    return;
  }
  ItemRecord blank;
  blank.PASSWORD = std::string(kPasswordWidth, ' ');
  const auto item = item_form(s_, blank, "Add an item");
  if (!item) return;
  const int place = count() == 0 ? 1 : std::clamp(current(), 0, count()) + 1;
  set_.insert_item(menu(), place, *item);
  give_submenu(place);
  if (!commit()) return;
  // The new item is highlighted one row below the one it follows; the list
  // keeps its first row unless the new one falls below the window.
  s_.pub.XCURRITEM = whole_number(place);
  s_.pub.RELATIVEPO = place == 1 ? 0 : s_.pub.RELATIVEPO + 1;
}

void Editor::edit_item() {
  const ItemRecord* old = set_.item(menu(), current());
  if (!old) {
    notice(s_, "No item to edit");
    return;
  }
  const auto item = item_form(s_, *old, "Edit item " + std::to_string(current()));
  if (!item) return;
  // A submenu item made into another kind leaves the menus only it opened
  // unreachable: they go with the change, or the change is dropped.
  const std::set<int> orphans = item->ITEMTYPE == static_cast<double>(kSubmenuItem)
                                    ? std::set<int>{}
                                    : set_.menus_only_opened_by(menu(), current());
  if (!orphans.empty() &&
      !ask(s_, "The item no longer opens " + menus_text(orphans.size()) +
                   " that nothing else opens. " +
                   (orphans.size() == 1 ? "Delete it?" : "Delete them?") + " (Y/N)"))
    return;
  // With no orphans this does nothing. The list was made while the old item still held its link;
  // after the replacement the menus could no longer be found through it.
  set_.remove_menus(orphans);
  set_.replace_item(menu(), current(), *item);
  // Covers an item just turned into a submenu item; replace_item() kept its place, so the current
  // number still finds it.
  give_submenu(current());
  commit();
}

void Editor::delete_item() {
  const ItemRecord* item = set_.item(menu(), current());
  if (!item) {
    notice(s_, "No item to delete");
    return;
  }
  if (!ask(s_, "Delete \"" + alltrim(item->NAME) + "\"? (Y/N)")) return;
  // remove_item() works out the same list for itself, and the set does not change in between, so
  // the menus named in the question are the ones that go.
  const std::set<int> menus = set_.menus_only_opened_by(menu(), current());
  if (!menus.empty() &&
      !ask(s_, "It opens " + menus_text(menus.size()) + " that nothing else opens. " +
                   (menus.size() == 1 ? "Delete it too?" : "Delete them too?") + " (Y/N)"))
    return;
  set_.remove_item(menu(), current(), true);
  // Deleting item 5 of 5 makes item 4 current. Deleting the only item leaves a count of 0, and the
  // inner max keeps the current number at 1.
  if (commit()) s_.pub.XCURRITEM = whole_number(std::clamp(current(), 1, std::max(count(), 1)));
}

void Editor::move_item() {
  // The range is limited to items that are both in the set and loaded by the runner. The test for
  // 0 below also keeps the clamp valid, since its upper bound must not be under 1.
  const int n = std::min(count(), loaded_count(s_.pub));
  if (n == 0) {
    notice(s_, "No item to move");
    return;
  }
  const int from = std::clamp(current(), 1, n);
  const std::optional<int> to = move_place(s_, from, n);
  // A cancelled move, or one to the same place, writes nothing.
  if (!to || *to == from) return;
  set_.move_item(menu(), from, *to);
  if (commit()) s_.pub.XCURRITEM = whole_number(*to);
}

// --- The menu ---

void Editor::edit_title() {
  const TitleRecord* t = set_.title(menu());
  const auto title = title_entry(s_, t ? alltrim(t->TITLE) : "");
  if (!title) return;
  set_.set_title(menu(), *title);
  commit();
}

// Puts the colours into the runner's public variables and redraws; set_ is not touched, so trying
// colours out does not change the set being edited.
void Editor::preview(const MenuColours& c) {
  Publics& p = s_.pub;
  p.XMFRAMECLR = whole_number(c.frame);
  p.XMTITLECLR = whole_number(c.title);
  p.XMSTDCLR = whole_number(c.items);
  p.XMENHCLR = whole_number(c.highlight);
  p.XMMFRAMECL = whole_number(c.box_frame);
  p.XMMSTDCLR = whole_number(c.box_text);
  p.XMMENHCLR = whole_number(c.box_entry);
  // Redraw-only mode picks the current item by an Enter put behind the
  // waiting keys; keys typed ahead are kept out of its way and put back.
  Keyboard& kb = s_.rt.keyboard;
  std::vector<int> ahead;
  while (kb.key_waiting()) ahead.push_back(kb.take());
  REDISPLAY(s_, kRedrawOnlyMode);
  // Each key goes in front of the last, so they are pushed back in reverse: for a, b, c the order
  // is c, b, a, and a is read first again.
  for (auto it = ahead.rbegin(); it != ahead.rend(); ++it) kb.push_ahead(*it);
}

void Editor::edit_colours() {
  const auto colours =
      colour_form(s_, menu_colours(), [this](const MenuColours& c) { preview(c); });
  if (!colours) {
    // The working copy took the previewed colours; the next pass shows the
    // menu as it was.
    refresh_work_copy();
    return;
  }
  set_.set_menu_colours(menu(), *colours);
  commit();
}

void Editor::edit_settings() {
  // No settings are passed on here: commit() collects them from the public variables.
  if (!settings_form(s_)) return;
  commit();
}

}  // namespace

const std::vector<std::string>& command_names() { return Editor::names(); }

// For "menus/main/", found on the host in a directory called main, the display name is MAIN and
// the working copy is "menus/.main.edit". The trailing slash is cut first, or the base name would
// be empty.
SetPlace place_set(const DosFs& fs, const std::string& name) {
  SetPlace place;
  std::string n = name;
  while (!n.empty() && (n.back() == '/' || n.back() == '\\')) n.pop_back();
  const size_t cut = n.find_last_of("/\\");
  const std::string base = cut == std::string::npos ? n : n.substr(cut + 1);
  const std::string parent = cut == std::string::npos ? "" : n.substr(0, cut + 1);
  place.display = upper(alltrim(base));
  const auto found = fs.find(n);
  // A set that does not exist yet gets a path under the host's current directory, which is where
  // create_set() will write it.
  place.host_dir = found ? *found : fs.host_cwd() + "/" + n;
  const fs::path host(place.host_dir);
  const std::string work = "." + host.filename().string() + ".edit";
  // The working copy lies beside the set, named once as a host path for file operations and once
  // as the path given to the runner.
  place.work_host = (host.parent_path() / work).string();
  place.work_dos = parent + work;
  return place;
}

std::vector<memvar::Record> settings_records(const Publics& pub) {
  // The position, count, histories and screen image are reset in a copy, so saving settings does
  // not disturb the running session, and the saved set opens at the top menu.
  Publics p = pub;
  p.XCURRMENU = whole_number(1);
  p.XCURRITEM = whole_number(1);
  p.XCURRCOUNT = whole_number(0);
  p.XMENUHIST = "";
  p.XITEMHIST = "";
  p.XSCRIMAGE = "";
  std::vector<memvar::Record> records;
  for (const SettingAccess& a : settings_table()) {
    memvar::Record r;
    // A setting for which memvar_record gives false is left out of the records.
    if (memvar_record({a.name, a.get(p)}, r)) records.push_back(std::move(r));
  }
  return records;
}

int run_editor(Session& s, const SetPlace& place, std::optional<SetLock> lock,
               const std::vector<std::string>& contact, std::string* error) {
  ERRORSYS(s, contact);
  int status = 0;
  bool failed = false;  // the fatal-error screen was shown
  Editor editor(s, place, std::move(lock));
  try {
    try {
      if (editor.open()) editor.run();
      if (editor.refused()) status = 1;
    } catch (Failure& f) {
      failed = true;
      s.rt.procs.stamp_origin(f);
      dispatch_failure(s, f);
    }
  } catch (const ProgramEnd& end) {
    status = end.status;
  } catch (const Terminated& t) {
    status = 128 + t.signal;
  } catch (const std::exception& e) {
    // The set could not be read or written before the menus came up.
    if (error) *error = e.what();
    status = 1;
  }
  try {
    s.rt.tables.close_all();
  } catch (const Failure&) {
    // The working copy could not be closed cleanly; it is removed anyway.
  }
  std::error_code ignored;
  fs::remove_all(place.work_host, ignored);
  s.mouse.shutdown();
  // The error screen ends the editor in order, but the edit failed.
  return failed && status == 0 ? 1 : status;
}

}  // namespace qv::edit
