// A menu set with 200-character text fields.
#include "support/wide_set.h"

#include "platform/dos_fs.h"
#include "runtime/tables.h"
#include "store/records.h"

namespace qv::test {

void build_wide_set(const std::string& host_dir, const std::vector<WideItem>& items,
                    const std::string& title) {
  DosFs fs({}, host_dir);
  RuntimeStatus status;
  Tables t(fs, status);
  t.create("VRX", {{"MENUNUMBER", 'N', 6, 0},
                   {"ITEMNUMBER", 'N', 4, 1},
                   {"NAME", 'C', 200, 0},
                   {"HELPMSG", 'C', 200, 0},
                   {"ITEMTYPE", 'N', 1, 0},
                   {"DOSCOMMAND", 'C', 20, 0},
                   {"SUBMENUNUM", 'N', 6, 0},
                   {"PASSWORD", 'C', 10, 0},
                   {"ARGPROMPT", 'C', 200, 0},
                   {"LASTARGS", 'C', 100, 0}});
  t.use("VRX");
  for (size_t i = 0; i < items.size(); ++i) {
    t.append_blank();
    t.replace("MENUNUMBER", Value::number(1));
    t.replace("ITEMNUMBER", Value::number(static_cast<double>(i + 1)));
    t.replace("NAME", Value(items[i].name));
    t.replace("HELPMSG", Value(items[i].help));
    t.replace("ITEMTYPE", Value::number(1));
  }
  t.index_on(kItemKey, "VRX");
  t.close_area();
  t.create("VRXTITLE", {{"MENUNUMBER", 'N', 6, 0},
                        {"TITLE", 'C', 200, 0},
                        {"FMFRAMECLR", 'N', 3, 0},
                        {"FMTITLECLR", 'N', 3, 0},
                        {"FMSTDCLR", 'N', 3, 0},
                        {"FMENHCLR", 'N', 3, 0},
                        {"FMMFRAMECL", 'N', 3, 0},
                        {"FMMSTDCLR", 'N', 3, 0},
                        {"FMMENHCLR", 'N', 3, 0}});
  t.use("VRXTITLE");
  t.append_blank();
  t.replace("MENUNUMBER", Value::number(1));
  t.replace("TITLE", Value(title));
  for (const char* f : {"FMFRAMECLR", "FMTITLECLR", "FMSTDCLR"}) t.replace(f, Value::number(63));
  t.replace("FMENHCLR", Value::number(224));
  t.index_on(kTitleKey, "VRXTITLE");
  t.close_area();
}

}  // namespace qv::test
