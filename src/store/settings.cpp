// The settings file over SAVE and RESTORE, and the user's own place in
// network-run mode.
#include "store/settings.h"

#include "engine/memvars.h"
#include "formats/number_text.h"
#include "runtime/failure.h"
#include "runtime/files.h"
#include "store/menu_store.h"

namespace qv {
namespace {

// The user's position from the publics.
UserPosition position_of(const Publics& p) {
  return {p.XCURRMENU.value, p.XCURRITEM.value, p.XMENUHIST, p.XITEMHIST};
}

// Whether every level of the position still names an item of the set: the
// set may have been replaced since the state was saved.
bool position_exists(Runtime& rt, const UserPosition& pos) {
  std::string menus = pos.menu_hist;
  std::string items = pos.item_hist;
  if (menus.size() % 6 != 0 || items.size() % 4 != 0 || menus.size() / 6 != items.size() / 4)
    return false;
  bool ok = seek_item(rt, pos.menu, pos.item);
  while (ok) {
    const auto level = pop_history(menus, items);
    if (!level) break;
    ok = seek_item(rt, level->menu, level->item);
  }
  rt.tables.select(kItemArea);
  rt.tables.go_top();
  return ok;
}

}  // namespace

// Statement line of SAVESETTIN that a failure reports: the SAVE (a file that
// cannot be written fails here).
constexpr int kSavesettinSave = 2;

bool SAVESETTIN(Session& s) {
  ProcFrame frame(s.rt.procs, "SAVESETTIN");
  if (s.pub.NETWORKRUN) {
    if (s.user_state) {
      s.user_state->set_position(position_of(s.pub));
      s.user_state->save();
    }
    return true;
  }
  // Published again since this run opened it: the path now names the new
  // version, whose settings are its administrator's. This run's settings
  // belong to the old version and are not carried into the new one.
  if (s.set_dir_opened && set_dir_identity(s.rt) != s.set_dir_opened) return true;
  frame.line(kSavesettinSave);
  std::vector<NamedValue> vars;
  for (const SettingAccess& a : settings_table()) vars.push_back({a.name, a.get(s.pub)});
  save_variables(s.rt.fs, s.rt.status, "SETTINGS.DAT", "X*", std::move(vars));
  return true;
}

void restore_settings(Session& s) {
  if (!file_exists(s.rt.fs, "settings.dat")) return;
  for (const NamedValue& v : restore_variables(s.rt.fs, s.rt.status, "SETTINGS.DAT"))
    if (const SettingAccess* a = find_setting(v.name)) a->set(s.pub, v.value);
}

void restore_user_place(Session& s) {
  Publics& p = s.pub;
  p.XCURRMENU = whole_number(1);
  p.XCURRITEM = whole_number(1);
  p.XMENUHIST = "";
  p.XITEMHIST = "";
  if (!s.user_state || !s.user_state->load()) return;
  const UserPosition& pos = *s.user_state->position();
  if (!position_exists(s.rt, pos)) return;
  p.XCURRMENU = whole_number(pos.menu);
  p.XCURRITEM = whole_number(pos.item);
  p.XMENUHIST = pos.menu_hist;
  p.XITEMHIST = pos.item_hist;
}

}  // namespace qv
