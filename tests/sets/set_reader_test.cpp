// Whole sets in memory: read as the runner reads them, written back whole,
// with what the reader leaves out named and damage reported as failures.
// The reader beside a running runner: tests/runner/initialize_test.cpp.
#include "sets/set_reader.h"

#include <gtest/gtest.h>

#include "engine/tables.h"
#include "runtime/failure.h"
#include "support/set_files.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

MenuSetDescription sample() {
  MenuSetDescription s;
  ItemRecord cmd = command_item(1, 1, "Listing", "ls -l\r\npause\r\n", "Lists files");
  cmd.PASSWORD = "secret";
  cmd.ARGPROMPT = "Which directory?";
  cmd.LASTARGS = "/tmp";
  s.items = {cmd, submenu_item(1, 2, "Tools", 7, "More"),
             text_item(7, 1, "About", "Line one\r\nLine two", 8, 2)};
  s.titles = {menu_title(1, "Main"), menu_title(7, "Tools")};
  s.titles[1].FMENHCLR = 31;
  return s;
}

TEST(SetReader, ReadsWhatTheWriterWroteAndWritesItBackTheSame) {
  test::TempDir tmp;
  MenuSet original;
  original.tables = sample();
  original.settings = default_settings("ONE");
  original.settings->back().number = 1;  // XWRAPPING
  write_menu_set(tmp.mkdir("one"), original);

  const MenuSet read = read_menu_set(tmp.at("one"));
  EXPECT_TRUE(read.left_out.empty()) << read.left_out.front();
  ASSERT_EQ(read.tables.items.size(), 3u);
  const ItemRecord& cmd = read.tables.items[0];
  EXPECT_EQ(cmd.DOSCOMMAND, "ls -l\r\npause\r\n");  // memo text whole
  EXPECT_EQ(rtrim(cmd.NAME), "Listing");
  EXPECT_EQ(cmd.PASSWORD, "secret    ");  // character fields at full width
  EXPECT_EQ(rtrim(cmd.LASTARGS), "/tmp");
  EXPECT_EQ(read.tables.items[1].SUBMENUNUM, 7);
  EXPECT_EQ(read.tables.items[2].DISPLAYTEX, "Line one\r\nLine two");
  EXPECT_EQ(read.tables.items[2].DTLINES, 2);
  EXPECT_EQ(read.tables.titles[1].FMENHCLR, 31);
  EXPECT_EQ(read.settings, original.settings);

  write_menu_set(tmp.mkdir("two"), read);
  const MenuSet again = read_menu_set(tmp.at("two"));
  EXPECT_EQ(again.tables.items, read.tables.items);
  EXPECT_EQ(again.tables.titles, read.tables.titles);
  EXPECT_EQ(again.settings, read.settings);
  for (const char* f : {"vrx.ntx", "vrxtitle.ntx", "settings.dat"})
    EXPECT_TRUE(tmp.exists(std::string("two/") + f));
}

TEST(SetReader, ASetWithoutSettingsStaysWithout) {
  test::TempDir tmp;
  MenuSet set;
  set.tables = sample();
  write_menu_set(tmp.mkdir("s"), set);
  EXPECT_FALSE(tmp.exists("s/settings.dat"));
  EXPECT_FALSE(read_menu_set(tmp.at("s")).settings.has_value());
}

TEST(SetReader, NamesDeletedRecordsAndForeignFieldsItLeavesOut) {
  test::TempDir tmp;
  const std::string dir = tmp.mkdir("s");
  MenuSetDescription d = sample();
  d.deleted_items = {1};
  build_menu_set(dir, d);
  // A title table of another writer: a wider title, no FMMENHCLR, one more field.
  {
    DosFs fs({}, dir);
    RuntimeStatus status;
    Tables t(fs, status);
    std::vector<dbf::FieldDef> fields = title_fields();
    fields[1].width = 80;
    fields.pop_back();
    fields.push_back({"OWNER", 'C', 8, 0});
    t.create("VRXTITLE", fields);
    t.use("VRXTITLE");
    t.append_blank();
    t.replace("MENUNUMBER", Value::number(1));
    t.replace("TITLE", Value("Main"));
    t.close_all();
  }
  const MenuSet read = read_menu_set(dir);
  EXPECT_EQ(read.tables.items.size(), 2u);
  EXPECT_EQ(read.tables.items[1].ITEMTYPE, kTextItem);
  EXPECT_EQ(read.left_out, (std::vector<std::string>{
                               "vrxtitle.dbf: field TITLE C 80, the set writer writes TITLE C 60",
                               "vrxtitle.dbf: no field FMMENHCLR (read as blank)",
                               "vrxtitle.dbf: extra field OWNER C 8 left out",
                               "vrx.dbf record 2: marked deleted, left out",
                           }));
  EXPECT_EQ(rtrim(read.tables.titles[0].TITLE), "Main");
}

// Damage the runner would meet is the runner's failure, never a crash.
TEST(SetReader, DamageIsAFailure) {
  struct Case {
    const char* what;
    std::function<void(test::TempDir&)> spoil;
  };
  const std::vector<Case> cases = {
      {"no title table", [](test::TempDir& t) { std::filesystem::remove(t.at("s/vrxtitle.dbf")); }},
      {"memo file gone", [](test::TempDir& t) { std::filesystem::remove(t.at("s/vrx.dbt")); }},
      {"table cut short",
       [](test::TempDir& t) {
         const std::string b = t.read("s/vrx.dbf");
         t.write("s/vrx.dbf", b.substr(0, b.size() - 40));
       }},
      {"memo file cut to its header",
       [](test::TempDir& t) { t.write("s/vrx.dbt", t.read("s/vrx.dbt").substr(0, 512)); }},
      {"header garbage", [](test::TempDir& t) { t.write("s/vrx.dbf", std::string(40, '\xff')); }},
  };
  for (const Case& c : cases) {
    test::TempDir tmp;
    build_menu_set(tmp.mkdir("s"), sample());
    c.spoil(tmp);
    EXPECT_THROW(read_menu_set(tmp.at("s")), Failure) << c.what;
  }
}

}  // namespace
}  // namespace qv
