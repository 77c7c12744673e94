// Writes tables, memo files and indexes with our engine for independent
// readers to check, and dumps tables that other writers made.
//
//   interop_files write DIR      files into DIR, and DIR/expected.json with
//                                every record as the engine reads it back
//   interop_files dump DIR NAME  the records of table NAME in DIR as JSON
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/tables.h"
#include "formats/calendar.h"
#include "platform/dos_fs.h"
#include "runtime/failure.h"
#include "sets/records.h"
#include "sets/set_builder.h"

namespace qv {
namespace {

std::string json_text(std::string_view s) {
  std::string out = "\"";
  for (const char byte : s) {
    const auto c = static_cast<unsigned char>(byte);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);  // one byte, one code point
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string json_value(const Value& v) {
  if (v.is_char()) return json_text(v.chr());
  if (v.is_numeric()) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", v.num().value);
    return buf;
  }
  if (v.is_date()) {
    if (v.date().empty()) return "null";
    const Ymd d = calendar_date(v.date().day);
    char buf[64];
    std::snprintf(buf, sizeof buf, "\"%04d-%02d-%02d\"", d.year, d.month, d.day);
    return buf;
  }
  if (v.is_logical()) return v.logical() ? "true" : "false";
  return "null";
}

// Every record of the table open in the current area, in record order.
std::string dump_records(Tables& t, const std::vector<std::string>& fields) {
  std::string out = "[";
  for (uint32_t r = 1; r <= t.reccount(); ++r) {
    t.go_to(r);
    out += r > 1 ? ",\n  " : "\n  ";
    out += "{\"deleted\": ";
    out += t.is_deleted() ? "true" : "false";
    out += ", \"fields\": {";
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i) out += ", ";
      out += json_text(fields[i]) + ": " + json_value(t.field(fields[i]));
    }
    out += "}}";
  }
  return out + "]";
}

std::vector<std::string> names(const std::vector<dbf::FieldDef>& defs) {
  std::vector<std::string> out;
  for (const auto& s : defs) out.push_back(s.name);
  return out;
}

ItemRecord item(double menu, double number, const std::string& name) {
  ItemRecord r;
  r.MENUNUMBER = menu;
  r.ITEMNUMBER = number;
  r.NAME = name;
  r.HELPMSG = "Help: " + name;
  r.ITEMTYPE = 1;
  r.DOSCOMMAND = "echo " + name + "\r\npause";
  r.PASSWORD = menu == 2 ? "secret" : "";
  r.ARGPROMPT = number == 1 ? "Which drive?" : "";
  r.LASTARGS = "C:";
  return r;
}

// A menu set, then the changes a run and an editor make: REPLACE of the
// remembered arguments, APPEND BLANK with new items (enough to split index
// pages), a memo rewritten in place, a memo appended, a record deleted.
void write_menu_set(Tables& t, const std::string& dir, std::string& expected) {
  MenuSetDescription set;
  for (int menu = 1; menu <= 3; ++menu)
    for (int n = 1; n <= 9; ++n)
      set.items.push_back(item(menu, n, "Item " + std::to_string(menu) + "." + std::to_string(n)));
  set.items[4].DISPLAYTEX = "A text\r\nof two lines";
  for (int menu = 1; menu <= 3; ++menu) {
    TitleRecord title;
    title.MENUNUMBER = menu;
    title.TITLE = "Menu " + std::to_string(menu);
    title.FMFRAMECLR = 16 * menu + 15;
    title.FMMENHCLR = 112;
    set.titles.push_back(title);
  }
  build_menu_set(dir, set);

  t.use("VRX", {"VRX"});
  t.seek(Value("     1 3.0"));
  t.replace("LASTARGS", Value("D: /quiet"));
  t.replace("DOSCOMMAND", Value("echo short"));  // in place
  t.seek(Value("     2 2.0"));
  t.replace("DISPLAYTEX", Value(std::string(1500, 'L') + "\r\nend"));  // appended
  t.seek(Value("     1 5.0"));
  t.replace("DISPLAYTEX", Value(std::string(600, 'm')));  // no longer fits: appended
  t.seek(Value("     3 9.0"));
  t.delete_record();
  for (int n = 0; n < 300; ++n) {
    t.append_blank();
    t.replace("MENUNUMBER", Value::number(4 + n % 7));
    t.replace("ITEMNUMBER", Value::number(1 + n / 7, 4, 1));
    t.replace("NAME", Value("Added " + std::to_string(n)));
    if (n % 50 == 0) t.replace("DOSCOMMAND", Value("run \xE9t\xE9 " + std::to_string(n)));
  }
  t.go_to(30);
  t.replace("MENUNUMBER", Value::number(1));  // moves in the index
  expected += "\"vrx.dbf\": " + dump_records(t, names(item_fields(true))) + ",\n";
  t.close_all();
  t.use("VRXTITLE", {"VRXTITLE"});
  t.go_to(2);
  t.replace("TITLE", Value("Renamed"));
  expected += "\"vrxtitle.dbf\": " + dump_records(t, names(title_fields())) + ",\n";
  t.close_all();
}

const std::vector<dbf::FieldDef> kKinds = {
    {"NAME", 'C', 300, 0}, {"QTY", 'N', 8, 3}, {"COUNT", 'N', 5, 0},
    {"WHEN", 'D', 8, 0},   {"OK", 'L', 1, 0},  {"NOTES", 'M', 10, 0},
};

// Every field kind, with wide text, negative numbers, empty dates and
// memos, and indexes on a number, a date and upper-cased text.
void write_kinds(Tables& t, std::string& expected) {
  t.create("kinds", kKinds);
  t.use("KINDS");
  const char* texts[] = {"alpha", "Beta", "gamma delta", "", "\x80\x81 cp437", "zeta"};
  for (int i = 0; i < 6; ++i) {
    t.append_blank();
    if (i == 3) continue;  // a blank record as APPEND BLANK leaves it
    t.replace("NAME", Value(std::string(texts[i]) + (i == 2 ? std::string(280, '.') : "")));
    t.replace("QTY", Value::number((i - 2) * 12.3456, 8, 3));
    t.replace("COUNT", Value::number(i * -7));
    t.replace("WHEN", Value(Date{day_number(Ymd{2020 + i, 1 + i, 10 + i})}));
    t.replace("OK", Value(i % 2 == 0));
    if (i != 1) t.replace("NOTES", Value("note " + std::to_string(i)));
  }
  t.go_to(6);
  t.replace("NOTES", Value(std::string(700, 'n')));
  t.index_on("qty", "KINDQTY");
  t.index_on("when", "KINDWHEN");
  t.index_on("upper(name)", "KINDNAME");
  t.set_index({"KINDQTY", "KINDWHEN", "KINDNAME"});
  t.go_to(1);
  t.replace("QTY", Value::number(-99.5, 8, 3));
  t.replace("NAME", Value("ALPHA moved"));
  expected += "\"kinds.dbf\": " + dump_records(t, names(kKinds)) + "\n";
  t.close_all();
}

int write_mode(const std::string& dir) {
  DosFs fs({}, dir);
  RuntimeStatus status;
  Tables t(fs, status);
  std::string expected = "{\n";
  write_menu_set(t, dir, expected);
  write_kinds(t, expected);
  expected += "}\n";
  FILE* f = std::fopen((dir + "/expected.json").c_str(), "wb");
  if (!f) return 1;
  std::fwrite(expected.data(), 1, expected.size(), f);
  std::fclose(f);
  return 0;
}

int dump_mode(const std::string& dir, const std::string& name) {
  DosFs fs({}, dir);
  RuntimeStatus status;
  Tables t(fs, status);
  t.use(name);
  std::vector<std::string> fields;
  for (const char* n : {"NAME", "QTY", "COUNT", "WHEN", "OK", "NOTES"})
    if (t.has_field(n)) fields.push_back(n);
  std::cout << dump_records(t, fields) << "\n";
  return 0;
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
  try {
    if (argc == 3 && std::string(argv[1]) == "write") return qv::write_mode(argv[2]);
    if (argc == 4 && std::string(argv[1]) == "dump") return qv::dump_mode(argv[2], argv[3]);
  } catch (const qv::Failure& f) {
    std::cerr << "failure: " << f.what() << " " << f.detail_text() << "\n";
    return 2;
  }
  std::cerr << "usage: interop_files write DIR | dump DIR NAME\n";
  return 64;
}
