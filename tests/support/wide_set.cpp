// A menu set with 200-character text fields.
#include "support/wide_set.h"

#include "engine/tables.h"
#include "platform/dos_fs.h"
#include "sets/records.h"
#include "sets/set_builder.h"

namespace qv::test {
namespace {

// The usual field layout with the named text fields 200 wide.
std::vector<dbf::FieldDef> widened(std::vector<dbf::FieldDef> fields,
                                   std::initializer_list<std::string_view> names) {
  // The list is a copy, so the caller's layout stays as it was; a name that matches no field is
  // passed over.
  for (dbf::FieldDef& f : fields)
    for (std::string_view n : names)
      if (f.name == n) f.width = 200;
  return fields;
}

}  // namespace

void build_wide_set(const std::string& host_dir, const std::vector<WideItem>& items,
                    const std::string& title) {
  DosFs fs({}, host_dir);
  RuntimeStatus status;
  Tables t(fs, status);
  t.create("VRX", widened(item_fields(false), {"NAME", "HELPMSG", "ARGPROMPT"}));
  t.use("VRX");
  for (size_t i = 0; i < items.size(); ++i) {
    t.append_blank();
    t.replace("MENUNUMBER", Value::number(1));
    t.replace("ITEMNUMBER", Value::number(static_cast<double>(i + 1)));
    t.replace("NAME", Value(items[i].name));
    t.replace("HELPMSG", Value(items[i].help));
    t.replace("ITEMTYPE", Value::number(1));
    t.replace("DOSCOMMAND", Value("true"));
  }
  t.index_on(kItemKey, "VRX");
  t.close_area();
  t.create("VRXTITLE", widened(title_fields(), {"TITLE"}));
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
