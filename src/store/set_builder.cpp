// The menu set writer: create the tables, append and fill the records, mark
// the deleted ones, build the indexes.
#include "store/set_builder.h"

#include <algorithm>

#include "platform/dos_fs.h"
#include "runtime/tables.h"

namespace qv {
namespace {

bool listed(const std::vector<size_t>& list, size_t i) {
  return std::find(list.begin(), list.end(), i) != list.end();
}

void put(Tables& t, const char* field, double v) { t.replace(field, Value::number(v)); }
void put(Tables& t, const char* field, const std::string& v) { t.replace(field, Value(v)); }

void write_item(Tables& t, const ItemRecord& r) {
  t.append_blank();
  put(t, "MENUNUMBER", r.MENUNUMBER);
  put(t, "ITEMNUMBER", r.ITEMNUMBER);
  put(t, "NAME", r.NAME);
  put(t, "HELPMSG", r.HELPMSG);
  put(t, "ITEMTYPE", r.ITEMTYPE);
  put(t, "DOSCOMMAND", r.DOSCOMMAND);
  put(t, "SUBMENUNUM", r.SUBMENUNUM);
  put(t, "PASSWORD", r.PASSWORD);
  put(t, "ARGPROMPT", r.ARGPROMPT);
  put(t, "LASTARGS", r.LASTARGS);
  put(t, "DISPLAYTEX", r.DISPLAYTEX);
  put(t, "DTWIDTH", r.DTWIDTH);
  put(t, "DTLINES", r.DTLINES);
}

void write_title(Tables& t, const TitleRecord& r) {
  t.append_blank();
  put(t, "MENUNUMBER", r.MENUNUMBER);
  put(t, "TITLE", r.TITLE);
  put(t, "FMFRAMECLR", r.FMFRAMECLR);
  put(t, "FMTITLECLR", r.FMTITLECLR);
  put(t, "FMSTDCLR", r.FMSTDCLR);
  put(t, "FMENHCLR", r.FMENHCLR);
  put(t, "FMMFRAMECL", r.FMMFRAMECL);
  put(t, "FMMSTDCLR", r.FMMSTDCLR);
  put(t, "FMMENHCLR", r.FMMENHCLR);
}

template <typename Record, typename Write>
void write_table(Tables& t, const char* base, const char* key, bool with_index,
                 const std::vector<dbf::FieldDef>& fields, const std::vector<Record>& records,
                 const std::vector<size_t>& deleted, Write write) {
  t.create(base, fields);
  t.use(base);
  for (size_t i = 0; i < records.size(); ++i) {
    write(t, records[i]);
    if (listed(deleted, i)) t.delete_record();
  }
  if (with_index) t.index_on(key, base);
  t.close_area();
}

}  // namespace

std::vector<dbf::FieldDef> item_fields(bool doscommand_memo) {
  return {
      {"MENUNUMBER", 'N', 6, 0},
      {"ITEMNUMBER", 'N', 4, 1},
      {"NAME", 'C', 60, 0},
      {"HELPMSG", 'C', 70, 0},
      {"ITEMTYPE", 'N', 1, 0},
      doscommand_memo ? dbf::FieldDef{"DOSCOMMAND", 'M', 10, 0}
                      : dbf::FieldDef{"DOSCOMMAND", 'C', kDoscommandCharWidth, 0},
      {"SUBMENUNUM", 'N', 6, 0},
      {"PASSWORD", 'C', 10, 0},
      {"ARGPROMPT", 'C', 60, 0},
      {"LASTARGS", 'C', 100, 0},
      {"DISPLAYTEX", 'M', 10, 0},
      {"DTWIDTH", 'N', 3, 0},
      {"DTLINES", 'N', 4, 0},
  };
}

std::vector<dbf::FieldDef> title_fields() {
  return {
      {"MENUNUMBER", 'N', 6, 0}, {"TITLE", 'C', 60, 0},     {"FMFRAMECLR", 'N', 3, 0},
      {"FMTITLECLR", 'N', 3, 0}, {"FMSTDCLR", 'N', 3, 0},   {"FMENHCLR", 'N', 3, 0},
      {"FMMFRAMECL", 'N', 3, 0}, {"FMMSTDCLR", 'N', 3, 0},  {"FMMENHCLR", 'N', 3, 0},
  };
}

void build_menu_set(const std::string& host_dir, const MenuSetDescription& set) {
  DosFs fs({}, host_dir);
  RuntimeStatus status;
  Tables t(fs, status);
  // Old index files would describe records that are no longer there.
  for (const char* stale : {"VRX.NTX", "VRXTITLE.NTX"})
    if (auto host = fs.find(stale)) std::remove(host->c_str());
  write_table(t, "VRX", kItemKey, set.item_index, item_fields(set.doscommand_memo), set.items,
              set.deleted_items, write_item);
  write_table(t, "VRXTITLE", kTitleKey, set.title_index, title_fields(), set.titles,
              set.deleted_titles, write_title);
}

ItemRecord command_item(double menu, double item, std::string name, std::string command,
                        std::string help) {
  ItemRecord r;
  r.MENUNUMBER = menu;
  r.ITEMNUMBER = item;
  r.NAME = std::move(name);
  r.HELPMSG = std::move(help);
  r.ITEMTYPE = kCommandItem;
  r.DOSCOMMAND = std::move(command);
  return r;
}

ItemRecord submenu_item(double menu, double item, std::string name, double submenu,
                        std::string help) {
  ItemRecord r;
  r.MENUNUMBER = menu;
  r.ITEMNUMBER = item;
  r.NAME = std::move(name);
  r.HELPMSG = std::move(help);
  r.ITEMTYPE = kSubmenuItem;
  r.SUBMENUNUM = submenu;
  return r;
}

ItemRecord text_item(double menu, double item, std::string name, std::string text, double width,
                     double lines, std::string help) {
  ItemRecord r;
  r.MENUNUMBER = menu;
  r.ITEMNUMBER = item;
  r.NAME = std::move(name);
  r.HELPMSG = std::move(help);
  r.ITEMTYPE = kTextItem;
  r.DISPLAYTEX = std::move(text);
  r.DTWIDTH = width;
  r.DTLINES = lines;
  return r;
}

TitleRecord menu_title(double menu, std::string title) {
  TitleRecord t;
  t.MENUNUMBER = menu;
  t.TITLE = std::move(title);
  t.FMFRAMECLR = 63;
  t.FMTITLECLR = 62;
  t.FMSTDCLR = 63;
  t.FMENHCLR = 224;
  t.FMMFRAMECL = 79;
  t.FMMSTDCLR = 78;
  t.FMMENHCLR = 78;
  return t;
}

}  // namespace qv
