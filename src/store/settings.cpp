// The settings file over SAVE and RESTORE.
#include "store/settings.h"

#include "runtime/failure.h"
#include "runtime/files.h"
#include "runtime/memvars.h"

namespace qv {

bool SAVESETTIN(Session& s) {
  ProcFrame frame("SAVESETTIN");
  if (s.pub.NETWORKRUN) return true;
  ProcFrame::line(2);  // the SAVE; a file that cannot be written fails here
  std::vector<NamedValue> vars;
  for (const SettingAccess& a : settings_table()) vars.push_back({a.name, a.get(s.pub)});
  save_variables(s.rt, "SETTINGS.DAT", "X*", std::move(vars));
  return true;
}

void restore_settings(Session& s) {
  if (!file_exists(s.rt.fs, "settings.dat")) return;
  for (const NamedValue& v : restore_variables(s.rt, "SETTINGS.DAT"))
    if (const SettingAccess* a = find_setting(v.name)) a->set(s.pub, v.value);
}

}  // namespace qv
