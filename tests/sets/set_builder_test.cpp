// The menu set writer: the files it leaves and their layout.
#include "sets/set_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "formats/bytes.h"
#include "formats/dbf.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

dbf::Header header_of(const std::string& file) { return dbf::parse_header(file, file.size()); }

// The layout that stored sets have, written out here on purpose: the field
// lists the writer walks must not drift from it.
const std::vector<dbf::FieldDef> kItemLayout = {
    {"MENUNUMBER", 'N', 6, 0}, {"ITEMNUMBER", 'N', 4, 1},  {"NAME", 'C', 60, 0},
    {"HELPMSG", 'C', 70, 0},   {"ITEMTYPE", 'N', 1, 0},    {"DOSCOMMAND", 'M', 10, 0},
    {"SUBMENUNUM", 'N', 6, 0}, {"PASSWORD", 'C', 10, 0},   {"ARGPROMPT", 'C', 60, 0},
    {"LASTARGS", 'C', 100, 0}, {"DISPLAYTEX", 'M', 10, 0}, {"DTWIDTH", 'N', 3, 0},
    {"DTLINES", 'N', 4, 0},
};
const std::vector<dbf::FieldDef> kTitleLayout = {
    {"MENUNUMBER", 'N', 6, 0}, {"TITLE", 'C', 60, 0},    {"FMFRAMECLR", 'N', 3, 0},
    {"FMTITLECLR", 'N', 3, 0}, {"FMSTDCLR", 'N', 3, 0},  {"FMENHCLR", 'N', 3, 0},
    {"FMMFRAMECL", 'N', 3, 0}, {"FMMSTDCLR", 'N', 3, 0}, {"FMMENHCLR", 'N', 3, 0},
};

void expect_layout(const dbf::Header& h, const std::vector<dbf::FieldDef>& want) {
  ASSERT_EQ(h.fields.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(h.fields[i].name, want[i].name);
    EXPECT_EQ(h.fields[i].type, want[i].type) << want[i].name;
    EXPECT_EQ(h.fields[i].width, want[i].width) << want[i].name;
    EXPECT_EQ(h.fields[i].decimals, want[i].decimals) << want[i].name;
  }
}

MenuSetDescription one_item() {
  MenuSetDescription s;
  ItemRecord r;
  r.MENUNUMBER = 1;
  r.ITEMNUMBER = 1;
  r.NAME = "Only";
  r.DOSCOMMAND = "echo hi";
  s.items = {r, r};
  s.items[1].ITEMNUMBER = 2;
  TitleRecord t;
  t.MENUNUMBER = 1;
  t.TITLE = "Main";
  s.titles = {t};
  return s;
}

TEST(SetBuilder, WritesTheFixedLayout) {
  test::TempDir dir;
  build_menu_set(dir.path(), one_item());
  for (const char* f : {"vrx.dbf", "vrx.dbt", "vrx.ntx", "vrxtitle.dbf", "vrxtitle.ntx"})
    EXPECT_TRUE(dir.exists(f)) << f;
  EXPECT_FALSE(dir.exists("vrxtitle.dbt"));  // no memo fields, no memo file
  const std::string items = dir.read("vrx.dbf");
  const dbf::Header h = header_of(items);
  EXPECT_EQ(static_cast<uint8_t>(items[0]), 0x83);
  EXPECT_EQ(h.record_count, 2u);
  expect_layout(h, kItemLayout);
  const auto want = item_fields(true);
  ASSERT_EQ(h.fields.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(h.fields[i].name, want[i].name);
    EXPECT_EQ(h.fields[i].type, want[i].type);
    EXPECT_EQ(h.fields[i].width, want[i].width) << want[i].name;
  }
  const std::string titles = dir.read("vrxtitle.dbf");
  EXPECT_EQ(titles[0], 0x03);
  EXPECT_EQ(header_of(titles).fields.size(), 9u);
  expect_layout(header_of(titles), kTitleLayout);
  const std::string ntx = dir.read("vrxtitle.ntx");
  EXPECT_EQ(bytes::u16(ntx, 14), 6);   // key size
  EXPECT_EQ(bytes::u16(ntx, 18), 62);  // max keys
}

TEST(SetBuilder, OptionsLeaveOutIndexesAndKeepCommandsInACharacterField) {
  test::TempDir dir;
  MenuSetDescription s = one_item();
  s.item_index = false;
  s.title_index = false;
  s.doscommand_memo = false;
  s.deleted_items = {1};
  build_menu_set(dir.path(), s);
  EXPECT_FALSE(dir.exists("vrx.ntx"));
  EXPECT_FALSE(dir.exists("vrxtitle.ntx"));
  const std::string items = dir.read("vrx.dbf");
  const dbf::Header h = header_of(items);
  const dbf::Field* cmd = h.find("DOSCOMMAND");
  ASSERT_TRUE(cmd);
  EXPECT_EQ(cmd->type, 'C');
  EXPECT_EQ(cmd->width, kDoscommandCharWidth);
  EXPECT_EQ(items.substr(h.record_offset(1) + cmd->offset, 7), "echo hi");
  EXPECT_EQ(items[h.record_offset(1)], ' ');
  EXPECT_EQ(items[h.record_offset(2)], '*');
  // Rebuilding over an old set replaces its files.
  build_menu_set(dir.path(), one_item());
  EXPECT_TRUE(dir.exists("vrx.ntx"));
}

// A set written a record at a time: what goes before finish() leaves the
// set that was there as it was, with nothing beside its files; finish()
// gives the files the whole description gives.
TEST(SetBuilder, AWriterPutsItsFilesInPlaceOnlyWhenFinished) {
  test::TempDir old_set, fresh;
  build_menu_set(old_set.path(), one_item());
  const std::string old_items = old_set.read("vrx.dbf"), old_memo = old_set.read("vrx.dbt");
  const MenuSetDescription next = [] {
    MenuSetDescription s = one_item();
    s.items[0].DOSCOMMAND = std::string(700, 'x');  // a memo of two blocks
    s.items[1].NAME = "Other";
    return s;
  }();
  auto names = [](const test::TempDir& d) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(d.path()))
      out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::vector<std::string> old_names = names(old_set);
  {
    MenuSetWriter w(old_set.path(), true);
    for (const ItemRecord& r : next.items) w.add(r);
    for (const TitleRecord& t : next.titles) w.add(t);
  }
  EXPECT_EQ(old_set.read("vrx.dbf"), old_items);
  EXPECT_EQ(old_set.read("vrx.dbt"), old_memo);
  std::vector<std::string> without_indexes = old_names;
  std::erase_if(without_indexes, [](const std::string& n) { return n.ends_with(".ntx"); });
  EXPECT_EQ(names(old_set), without_indexes);

  MenuSetWriter w(old_set.path(), true);
  for (const ItemRecord& r : next.items) w.add(r);
  for (const TitleRecord& t : next.titles) w.add(t);
  w.finish();
  build_menu_set(fresh.path(), next);
  EXPECT_EQ(names(old_set), old_names);
  for (const std::string& f : old_names) EXPECT_EQ(old_set.read(f), fresh.read(f)) << f;
  EXPECT_NE(old_set.read("vrx.dbt"), old_memo);
}

}  // namespace
}  // namespace qv
