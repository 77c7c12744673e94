// Damaged tables and indexes in whole runs: each reaches the fatal-error
// screen with its failure, and nothing is written; none shows a menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "formats/bytes.h"
#include "formats/ntx.h"
#include "platform/keys.h"
#include "support/runner_rig.h"
#include "support/set_files.h"

namespace qv {
namespace {

// Menu 1: three items, the first two opening submenus, so that an index that
// finds the wrong record opens the wrong menu or runs the wrong command.
MenuSetDescription three_items() {
  MenuSetDescription spec;
  spec.items = {test::submenu_item(1, 1, "Accounts", 2), test::submenu_item(1, 2, "Backups", 3),
                test::command_item(1, 3, "Calendar", "cal"), test::command_item(2, 1, "Ledger", "ledger"),
                test::command_item(3, 1, "Tape", "tape")};
  spec.titles = {test::menu_title(1, "Main"), test::menu_title(2, "Accounts"),
                 test::menu_title(3, "Backups")};
  return spec;
}

std::string item_key(int menu, int item) {
  std::string m = std::to_string(menu), i = std::to_string(item) + ".0";
  return std::string(6 - m.size(), ' ') + m + std::string(4 - i.size(), ' ') + i;
}

// The runner on a damaged set: Enter (which would open or run the first
// item), then any key on the error screen. The screen shows `info` on the
// row of the vital error information, and no file of the set changed.
void expect_fatal(test::RunnerRig& r, const std::string& info) {
  const test::DirSnapshot before = test::snapshot(r.set_path());
  r.platform().key(key::kEnter);
  r.platform().key_at(10, 'x');
  r.platform().set_idle_limit(100);
  try {
    ASSERT_EQ(r.run({"sales"}), 0);
  } catch (const ScriptExhausted&) {
    r.rt().tables.close_all();
    ADD_FAILURE() << "no error screen: the runner waits at " << r.row(8);
    return;
  }
  EXPECT_NE(r.row(13).find(info), std::string::npos) << r.row(13);
  EXPECT_NE(r.row(3).find("catastrophic error"), std::string::npos);
  r.rt().tables.close_all();
  EXPECT_EQ(test::changed_files(before, test::snapshot(r.set_path())), std::vector<std::string>{});
  EXPECT_FALSE(r.start_file("choice1.bat").has_value());
  EXPECT_FALSE(r.start_file("choice2.bat").has_value());
}

// --- Indexes ---

// The item index of three_items() has one leaf page at 1024: max 50, item
// slots of 18 bytes from 104; entry i addresses slot i. Menu 1's items are
// entries 0 to 2, records 1 to 3.
constexpr size_t kRoot = 1024;
constexpr size_t kEntries = kRoot + 2;
size_t slot(size_t i) { return kRoot + 104 + 18 * i; }

TEST(DamagedIndex, EveryKindOfDamageIsTheIndexFailure) {
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  };
  const Case cases[] = {
      {"an offset entry naming a slot twice",
       [](std::string& f) { bytes::set_u16(f, kEntries + 2, bytes::u16(f, kEntries)); }},
      {"two entries swapped",
       [](std::string& f) {
         const uint16_t a = bytes::u16(f, kEntries), b = bytes::u16(f, kEntries + 2);
         bytes::set_u16(f, kEntries, b);
         bytes::set_u16(f, kEntries + 2, a);
       }},
      {"two entries for one record", [](std::string& f) { bytes::set_u32(f, slot(1) + 4, 1); }},
      {"records swapped under their keys",
       [](std::string& f) {
         bytes::set_u32(f, slot(0) + 4, 2);
         bytes::set_u32(f, slot(1) + 4, 1);
       }},
      {"a key edited", [](std::string& f) { f[slot(0) + 8 + 9] = '5'; }},  // item 1.5
      {"a record number past the table", [](std::string& f) { bytes::set_u32(f, slot(2) + 4, 99); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::RunnerRig r;
    r.build(three_items());
    std::string index = r.f.tmp.read("start/sales/vrx.ntx");
    ASSERT_EQ(index.substr(slot(1) + 8, 10), item_key(1, 2));
    c.damage(index);
    r.f.tmp.write("start/sales/vrx.ntx", index);
    expect_fatal(r, "index file corrupted");
  }
}

// Hand-made trees over the same records: sound pages, wrong shape.
std::string tree_file(const std::vector<ntx::Page>& pages, uint32_t root = 1024) {
  ntx::Header h = ntx::make_header("str(menunumber,6)+str(itemnumber,4,1)", 10, 0);
  h.root = root;
  std::string out = ntx::encode_header(h);
  for (const ntx::Page& p : pages) out += ntx::encode_page(p, h);
  return out;
}

ntx::Page leaf(std::vector<std::pair<std::string, uint32_t>> entries) {
  ntx::Page p;
  for (auto& [key, recno] : entries) {
    p.keys += key;
    p.recno.push_back(recno);
  }
  p.child.assign(entries.size() + 1, 0);
  return p;
}

ntx::Page inner(std::vector<std::pair<std::string, uint32_t>> entries, std::vector<uint32_t> children) {
  ntx::Page p = leaf(std::move(entries));
  p.child = std::move(children);
  return p;
}

TEST(DamagedIndex, TreesOfTheWrongShapeAreTheIndexFailure) {
  const auto k = [](int menu, int item) { return item_key(menu, item); };
  struct Case {
    const char* what;
    std::vector<ntx::Page> pages;  // from 1024 on; the first is the root
  };
  const Case cases[] = {
      // Every key and record matches, but the leaves lie at depths 2 and 3.
      {"leaves at different depths",
       {inner({{k(1, 2), 2}}, {2048, 3072}), leaf({{k(1, 1), 1}}), inner({}, {4096}),
        leaf({{k(1, 3), 3}, {k(2, 1), 4}, {k(3, 1), 5}})}},
      // A key in the left child that sorts after the separator above it.
      {"a key beyond its parent's separator",
       {inner({{k(1, 2), 2}}, {2048, 3072}), leaf({{k(1, 1), 1}, {k(1, 3), 3}}),
        leaf({{k(2, 1), 4}, {k(3, 1), 5}})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::RunnerRig r;
    r.build(three_items());
    r.f.tmp.write("start/sales/vrx.ntx", tree_file(c.pages));
    expect_fatal(r, "index file corrupted");
  }
}

// --- Tables ---

// The item table as the set writer leaves it: header length 32 + 32 x fields
// + 2, the descriptors ended by 0x0D 0x00.
TEST(DamagedTable, AHeaderLengthThatLiesIsADamagedTable) {
  for (int lie : {1, -1, -32, 2}) {
    SCOPED_TRACE(lie);
    test::RunnerRig r;
    r.build(three_items());
    std::string table = r.f.tmp.read("start/sales/vrx.dbf");
    table[bytes::u16(table, 8) + bytes::u16(table, 10)] = '*';  // a shifted record would show as live
    bytes::set_u16(table, 8, static_cast<uint16_t>(bytes::u16(table, 8) + lie));
    r.f.tmp.write("start/sales/vrx.dbf", table);
    expect_fatal(r, "open error VRX.DBF");
  }
}

TEST(DamagedTable, ARecordFlagOtherThanBlankOrStarIsADamagedTable) {
  for (int record : {1, 3}) {
    SCOPED_TRACE(record);
    test::RunnerRig r;
    r.build(three_items());
    std::string table = r.f.tmp.read("start/sales/vrx.dbf");
    const size_t at = bytes::u16(table, 8) + (record - 1) * size_t{bytes::u16(table, 10)};
    table[at] = 'X';
    r.f.tmp.write("start/sales/vrx.dbf", table);
    expect_fatal(r, "open error VRX.DBF");
  }
}

TEST(DamagedTable, BothHeaderEndingsOfOtherWritersOpen) {
  // 0x0D alone, with a header length one past it, as other writers leave it.
  test::RunnerRig r;
  r.build(three_items());
  std::string table = r.f.tmp.read("start/sales/vrx.dbf");
  const uint16_t length = bytes::u16(table, 8);
  ASSERT_EQ(table[length - 2], '\x0D');
  table.erase(length - 1, 1);
  bytes::set_u16(table, 8, static_cast<uint16_t>(length - 1));
  r.f.tmp.write("start/sales/vrx.dbf", table);
  r.platform().type("c\r");
  ASSERT_EQ(r.run({"sales"}), 0);
  EXPECT_EQ(r.start_file("choice1.bat"), std::string("cal\x1a"));
}

}  // namespace
}  // namespace qv
