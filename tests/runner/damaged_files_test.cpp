// Damaged tables and indexes in whole runs: each reaches the fatal-error
// screen with its failure, and nothing is written; none shows a menu.
#include <fcntl.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include "engine/tables.h"
#include "formats/bytes.h"
#include "formats/layout_offsets.h"
#include "formats/ntx.h"
#include "platform/dos_fs.h"
#include "platform/keys.h"
#include "sets/records.h"
#include "sets/set_builder.h"
#include "support/runner_rig.h"
#include "support/set_files.h"

namespace qv {
namespace {

// Menu 1: three items, the first two opening submenus, so that an index that
// finds the wrong record opens the wrong menu or runs the wrong command.
MenuSetDescription three_items() {
  MenuSetDescription spec;
  spec.items = {test::submenu_item(1, 1, "Accounts", 2), test::submenu_item(1, 2, "Backups", 3),
                test::command_item(1, 3, "Calendar", "cal"),
                test::command_item(2, 1, "Ledger", "ledger"),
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
void expect_fatal(test::RunnerRig& r, const std::vector<std::string>& info) {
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
  for (const std::string& text : info)
    EXPECT_NE(r.row(13).find(text), std::string::npos) << r.row(13);
  EXPECT_NE(r.row(3).find("catastrophic error"), std::string::npos);
  r.rt().tables.close_all();
  EXPECT_EQ(test::changed_files(before, test::snapshot(r.set_path())), std::vector<std::string>{});
  EXPECT_FALSE(r.start_file("choice1.bat").has_value());
  EXPECT_FALSE(r.start_file("choice2.bat").has_value());
}

// --- Indexes ---

// The item index of three_items() is one leaf page, the root; menu 1's
// items are its entries 0 to 2, records 1 to 3.
TEST(DamagedIndex, EveryKindOfDamageIsTheIndexFailure) {
  using Offsets = test::IndexOffsets;
  struct Case {
    const char* what;
    std::function<void(std::string&, const Offsets&, size_t root)> damage;
  };
  const Case cases[] = {
      {"an offset entry naming a slot twice",
       [](std::string& f, const Offsets& at, size_t root) {
         bytes::set_u16(f, at.entry(root, 1), bytes::u16(f, at.entry(root, 0)));
       }},
      {"two entries swapped",
       [](std::string& f, const Offsets& at, size_t root) {
         const uint16_t a = bytes::u16(f, at.entry(root, 0)), b = bytes::u16(f, at.entry(root, 1));
         bytes::set_u16(f, at.entry(root, 0), b);
         bytes::set_u16(f, at.entry(root, 1), a);
       }},
      {"two entries for one record", [](std::string& f, const Offsets& at,
                                        size_t root) { bytes::set_u32(f, at.recno(root, 1), 1); }},
      {"records swapped under their keys",
       [](std::string& f, const Offsets& at, size_t root) {
         bytes::set_u32(f, at.recno(root, 0), 2);
         bytes::set_u32(f, at.recno(root, 1), 1);
       }},
      {"a key edited",  // item 1.5
       [](std::string& f, const Offsets& at, size_t root) { f[at.key(root, 0) + 9] = '5'; }},
      {"a record number past the table",
       [](std::string& f, const Offsets& at, size_t root) {
         bytes::set_u32(f, at.recno(root, 2), 99);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::RunnerRig r;
    r.build(three_items());
    std::string index = r.f.tmp.read("start/sales/vrx.ntx");
    const Offsets at(index);
    ASSERT_EQ(index.substr(at.key(at.root(), 1), at.key_size()), item_key(1, 2));
    c.damage(index, at, at.root());
    r.f.tmp.write("start/sales/vrx.ntx", index);
    expect_fatal(r, {"index file corrupted"});
  }
}

// Every entry of a page is checked when the page is read: a record past the
// table named by the entry of menu 4, item 5 in the root page stops the run
// at its start, when the root is read to find menu 1, not when menu 4 opens.
TEST(DamagedIndex, AnEntryPastTheTableIsFoundWhenItsPageIsRead) {
  MenuSetDescription spec;
  spec.items = {test::command_item(1, 1, "Calendar", "cal"), test::submenu_item(1, 2, "More", 4)};
  for (int item = 1; item <= 5; ++item)
    spec.items.push_back(test::command_item(4, item, "Tool " + std::to_string(item), "tool"));
  spec.titles = {test::menu_title(1, "Main"), test::menu_title(4, "Tools")};
  test::RunnerRig r;
  r.build(spec);
  std::string index = r.f.tmp.read("start/sales/vrx.ntx");
  const test::IndexOffsets at(index);
  const size_t last = spec.items.size() - 1;  // menu 4, item 5: the root's last entry
  ASSERT_EQ(index.substr(at.key(at.root(), last), at.key_size()), item_key(4, 5));
  bytes::set_u32(index, at.recno(at.root(), last), 99);
  r.f.tmp.write("start/sales/vrx.ntx", index);
  expect_fatal(r, {"index file corrupted"});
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

ntx::Page inner(std::vector<std::pair<std::string, uint32_t>> entries,
                std::vector<uint32_t> children) {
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
    expect_fatal(r, {"index file corrupted"});
  }
}

// --- Which step failed ---

// A failure while the tables are opened names the step that opens the table:
// the item table's, or the title table's.
TEST(DamagedFiles, TheErrorScreenNamesTheStepThatOpensTheTable) {
  struct Case {
    const char* file;
    std::string bytes;
    const char* shown;
  };
  const Case cases[] = {
      {"vrx.ntx", std::string(1024, '\xff'), "Proc INITIALIZE line 11, index file corrupted"},
      {"vrxtitle.ntx", std::string(1024, '\xff'), "Proc INITIALIZE line 12, index file corrupted"},
      {"vrx.dbf", std::string(40, '\x03'), "Proc INITIALIZE line 11, open error VRX.DBF"},
      {"vrxtitle.dbf", std::string(40, '\x03'), "Proc INITIALIZE line 12, open error VRXTITLE.DBF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    test::RunnerRig r;
    r.build(three_items());
    r.f.tmp.write(std::string("start/sales/") + c.file, c.bytes);
    expect_fatal(r, {c.shown});
  }
}

// A set named with letters of the code page in another case opens.
TEST(SetNames, MatchWithoutRegardToTheCaseOfCodePageLetters) {
  test::RunnerRig r("\xC3\xA4rger");  // ärger on the host
  r.build(three_items());
  r.platform().type("c\r");
  ASSERT_EQ(r.run({"\x8ERGER"}), 0);  // ÄRGER in code page 437
  EXPECT_EQ(r.start_file("choice1.bat"), std::string("cal\x1a"));
}

// --- Memo files ---

// Menu 1: two commands whose texts lie in the memo file; the second is
// picked (Down, Enter).
MenuSetDescription two_commands() {
  MenuSetDescription spec;
  spec.items = {test::command_item(1, 1, "Plain", "echo PLAIN > out"),
                test::command_item(1, 2, "Clean", "rm -rf /srv/app/cache")};
  spec.titles = {test::menu_title(1, "Main")};
  return spec;
}

// Picks item 2 and ends at the hand-off or at the error screen: the text
// handed off, or nullopt when the error screen came instead, naming the
// damaged file `file`, and nothing was written.
std::optional<std::string> picked_command(test::RunnerRig& r, const std::string& file) {
  r.platform().type(std::string(1, static_cast<char>(key::kDown)) + "\r");
  r.platform().key_at(10, 'x');
  r.platform().set_idle_limit(100);
  try {
    EXPECT_EQ(r.run({"sales"}), 0);
  } catch (const ScriptExhausted&) {
    r.rt().tables.close_all();
    ADD_FAILURE() << "neither a hand-off nor the error screen: " << r.row(8);
    return std::nullopt;
  }
  r.rt().tables.close_all();
  if (auto handed = r.start_file("choice1.bat")) return handed;
  EXPECT_NE(r.row(3).find("catastrophic error"), std::string::npos) << r.row(3);
  EXPECT_NE(r.row(13).find("open error " + file), std::string::npos) << r.row(13);
  return std::nullopt;
}

// Where the memo of record `recno` starts in the memo file.
size_t memo_start(const std::string& table, uint32_t recno) {
  const size_t at = test::TableOffsets(table).field(recno, "DOSCOMMAND");
  return 512 * std::stoul(table.substr(at, 10));
}

TEST(DamagedMemo, ACutTextIsTheMemoFailureNeverAShorterCommand) {
  const std::string intact = "rm -rf /srv/app/cache";
  test::RunnerRig first;
  first.build(two_commands());
  const std::string memo = first.f.tmp.read("start/sales/vrx.dbt");
  const size_t start = memo_start(first.f.tmp.read("start/sales/vrx.dbf"), 2);
  ASSERT_EQ(memo.substr(start, intact.size() + 1), intact + "\x1a");
  // Cut before each byte of the text and before its end byte.
  for (size_t cut = start; cut <= start + intact.size(); ++cut) {
    SCOPED_TRACE("memo file cut at " + std::to_string(cut));
    test::RunnerRig r;
    r.build(two_commands());
    r.f.tmp.write("start/sales/vrx.dbt", memo.substr(0, cut));
    EXPECT_EQ(picked_command(r, "VRX.DBT"), std::nullopt);
  }
}

TEST(DamagedMemo, AnInvertedPointerByteNeverRunsAnotherCommand) {
  const std::string intact = "rm -rf /srv/app/cache\x1a";
  test::RunnerRig first;
  first.build(two_commands());
  const std::string table = first.f.tmp.read("start/sales/vrx.dbf");
  const test::TableOffsets at(table);
  for (uint32_t recno = 1; recno <= 2; ++recno) {
    for (size_t i = 0; i < 10; ++i) {
      SCOPED_TRACE("record " + std::to_string(recno) + ", pointer byte " + std::to_string(i));
      test::RunnerRig r;
      r.build(two_commands());
      std::string damaged = table;
      const size_t byte = at.field(recno, "DOSCOMMAND") + i;
      damaged[byte] = static_cast<char>(~damaged[byte]);
      r.f.tmp.write("start/sales/vrx.dbf", damaged);
      const auto handed = picked_command(r, "VRX.DBF");
      // The picked item's own pointer is always damage; the other item's
      // memo is never read, so its command stands untouched.
      if (recno == 2)
        EXPECT_EQ(handed, std::nullopt);
      else
        EXPECT_EQ(handed, intact);
    }
  }
}

// Pointers that are numbers, but name no memo the file holds: at or past the
// header's next free block, or past the end of the file.
TEST(DamagedMemo, APointerPastTheUsedBlocksIsTheMemoFailure) {
  test::RunnerRig first;
  first.build(two_commands());
  const std::string table = first.f.tmp.read("start/sales/vrx.dbf");
  const std::string memo = first.f.tmp.read("start/sales/vrx.dbt");
  const uint32_t next_free = bytes::u32(memo, 0);
  const size_t field = test::TableOffsets(table).field(2, "DOSCOMMAND");
  for (uint32_t block : {next_free, next_free + 1, 4000000000u}) {
    SCOPED_TRACE("block " + std::to_string(block));
    test::RunnerRig r;
    r.build(two_commands());
    std::string damaged = table;
    std::string number = std::to_string(block);
    damaged.replace(field, 10, std::string(10 - number.size(), ' ') + number);
    r.f.tmp.write("start/sales/vrx.dbf", damaged);
    // The file padded with blocks of text that only look like a memo.
    r.f.tmp.write("start/sales/vrx.dbt", memo + std::string(1024, 'x') + "\x1a");
    EXPECT_EQ(picked_command(r, "VRX.DBT"), std::nullopt);
  }
}

// --- Tables ---

// The item table as the set writer leaves it: header length 32 + 32 x fields
// + 2, the descriptors ended by 0x0D 0x00.
TEST(DamagedTable, EveryKindOfDamageIsADamagedTable) {
  using Offsets = test::TableOffsets;
  // A header length that lies by `by` bytes, over a table whose record 2 is
  // deleted: a shifted record would show as live.
  const auto lie = [](int by) {
    return [by](std::string& f, const Offsets& at) {
      f[at.record(2)] = '*';
      bytes::set_u16(f, test::dbf_at::kHeaderLength,
                     static_cast<uint16_t>(static_cast<int>(at.header_length()) + by));
    };
  };
  const auto flag = [](uint32_t record) {
    return [record](std::string& f, const Offsets& at) { f[at.record(record)] = 'X'; };
  };
  struct Case {
    const char* what;
    std::function<void(std::string&, const Offsets&)> damage;
  };
  const Case cases[] = {
      {"a header length one too long", lie(1)},
      {"a header length one too short", lie(-1)},
      {"a header length a descriptor short", lie(-32)},
      {"a header length two too long", lie(2)},
      {"record 1's flag neither blank nor *", flag(1)},
      {"record 3's flag neither blank nor *", flag(3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::RunnerRig r;
    r.build(three_items());
    std::string table = r.f.tmp.read("start/sales/vrx.dbf");
    c.damage(table, Offsets(table));
    r.f.tmp.write("start/sales/vrx.dbf", table);
    expect_fatal(r, {"open error VRX.DBF"});
  }
}

TEST(DamagedTable, BothHeaderEndingsOfOtherWritersOpen) {
  // 0x0D alone, with a header length one past it, as other writers leave it.
  test::RunnerRig r;
  r.build(three_items());
  std::string table = r.f.tmp.read("start/sales/vrx.dbf");
  const size_t length = test::TableOffsets(table).header_length();
  ASSERT_EQ(table[length - 2], '\x0D');
  table.erase(length - 1, 1);
  bytes::set_u16(table, test::dbf_at::kHeaderLength, static_cast<uint16_t>(length - 1));
  r.f.tmp.write("start/sales/vrx.dbf", table);
  r.platform().type("c\r");
  ASSERT_EQ(r.run({"sales"}), 0);
  EXPECT_EQ(r.start_file("choice1.bat"), std::string("cal\x1a"));
}

// Other writers leave filler between the descriptors' 0x0D and the header
// length; the records start at the header length.
TEST(DamagedTable, FillerAfterTheDescriptorsIsRead) {
  for (size_t filler : {size_t{3}, size_t{5}, size_t{31}, size_t{263}}) {
    SCOPED_TRACE(std::to_string(filler) + " filler bytes");
    test::RunnerRig r;
    r.build(three_items());
    const std::string table = r.f.tmp.read("start/sales/vrx.dbf");
    const size_t length = test::TableOffsets(table).header_length();
    ASSERT_EQ(table.substr(length - 2, 2), std::string("\x0D\0", 2));
    std::string padding;
    for (size_t i = 0; i < filler; ++i) padding.push_back(static_cast<char>(i * 7));
    std::string moved = table.substr(0, length - 1) + padding + table.substr(length);
    bytes::set_u16(moved, test::dbf_at::kHeaderLength, static_cast<uint16_t>(length - 1 + filler));
    r.f.tmp.write("start/sales/vrx.dbf", moved);
    r.platform().type("c\r");
    ASSERT_EQ(r.run({"sales"}), 0);
    EXPECT_EQ(r.start_file("choice1.bat"), std::string("cal\x1a"));
  }
}

// A header length that disagrees with where the file's records lie: the
// records were not moved with it. With or without the end byte.
TEST(DamagedTable, AHeaderLengthThatDisagreesWithTheFileIsRefused) {
  for (int by : {-1, 1, 32}) {
    for (bool end_byte : {true, false}) {
      SCOPED_TRACE("header length " + std::to_string(by) + (end_byte ? ", end byte" : ""));
      test::RunnerRig r;
      r.build(three_items());
      std::string table = r.f.tmp.read("start/sales/vrx.dbf");
      ASSERT_EQ(table.back(), '\x1a');
      if (!end_byte) table.pop_back();
      const size_t length = test::TableOffsets(table).header_length();
      bytes::set_u16(table, test::dbf_at::kHeaderLength,
                     static_cast<uint16_t>(static_cast<int>(length) + by));
      r.f.tmp.write("start/sales/vrx.dbf", table);
      expect_fatal(r, {"open error VRX.DBF"});
    }
  }
}

// --- Fields of the wrong type ---

// A table of the usual layout with some fields changed (another type, or
// left out), its records given by field name; and its index unless `index`
// is false. Values for fields the table lacks are dropped.
using Changes = std::map<std::string, std::optional<dbf::FieldDef>>;
using Row = std::vector<std::pair<std::string, Value>>;

std::vector<dbf::FieldDef> changed(std::vector<dbf::FieldDef> fields, const Changes& changes) {
  std::vector<dbf::FieldDef> out;
  for (const dbf::FieldDef& f : fields) {
    auto c = changes.find(f.name);
    if (c == changes.end())
      out.push_back(f);
    else if (c->second)
      out.push_back(*c->second);
  }
  return out;
}

void write_table(const std::string& dir, const char* base, const std::vector<dbf::FieldDef>& fields,
                 const std::vector<Row>& rows, const char* key) {
  DosFs fs({}, dir);
  RuntimeStatus status;
  Tables t(fs, status);
  t.create(base, fields);
  t.use(base);
  for (const Row& row : rows) {
    t.append_blank();
    for (const auto& [name, value] : row)
      if (t.has_field(name)) t.replace(name, value);
  }
  if (key) t.index_on(key, base);
  t.close_area();
}

// Menu 1 with one command item asking for an argument; the item and title
// tables changed as given, with the values `values` in place of the usual.
void write_odd_set(test::RunnerRig& r, const Changes& items, const Changes& titles, bool item_index,
                   const Row& values) {
  std::filesystem::create_directories(r.set_path());
  const auto num = [](double v) { return Value::number(v); };
  Row item = {{"MENUNUMBER", num(1)},
              {"ITEMNUMBER", num(1)},
              {"NAME", Value("Echo")},
              {"ITEMTYPE", num(1)},
              {"DOSCOMMAND", Value("echo hello %1")},
              {"ARGPROMPT", Value("Words")}};
  for (const auto& [name, value] : values)
    for (auto& [n, v] : item)
      if (n == name) v = value;
  write_table(r.set_path(), "VRX", changed(item_fields(false), items), {item},
              item_index ? kItemKey : nullptr);
  write_table(r.set_path(), "VRXTITLE", changed(title_fields(), titles),
              {{{"MENUNUMBER", num(1)}, {"TITLE", Value("Main")}, {"FMSTDCLR", num(63)}}},
              kTitleKey);
}

TEST(WrongFieldTypes, AreTheRuntimesFailureNotAnEmptyValue) {
  struct Case {
    const char* what;
    Changes items, titles;
    bool item_index;
    Row values;
    std::vector<std::string> shown;  // on the row of the vital information
  };
  const Case cases[] = {
      {"ARGPROMPT stored as a number",
       {{"ARGPROMPT", dbf::FieldDef{"ARGPROMPT", 'N', 5, 0}}},
       {},
       true,
       {{"ARGPROMPT", Value::number(0)}},
       {"type mismatch"}},
      {"ITEMTYPE stored as text",
       {{"ITEMTYPE", dbf::FieldDef{"ITEMTYPE", 'C', 1, 0}}},
       {},
       true,
       {{"ITEMTYPE", Value("1")}},
       {"type mismatch"}},
      {"no TITLE field",
       {},
       {{"TITLE", std::nullopt}},
       true,
       {},
       {"undefined identifier B->TITLE"}},
      {"MENUNUMBER stored as text, index rebuilt",
       {{"MENUNUMBER", dbf::FieldDef{"MENUNUMBER", 'C', 6, 0}}},
       {},
       false,
       {{"MENUNUMBER", Value("     1")}},
       {"type mismatch (in index key)"}},
      {"no ITEMNUMBER field, index rebuilt",
       {{"ITEMNUMBER", std::nullopt}},
       {},
       false,
       {},
       {"undefined identifier (in index key)", "ITEMNUMBER"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::RunnerRig r;
    write_odd_set(r, c.items, c.titles, c.item_index, c.values);
    expect_fatal(r, c.shown);
  }
}

// --- Writes ---

// A table whose header counts fewer records than the file holds (a writer
// died before it counted its last appends): writing the remembered
// arguments keeps every byte past the count.
TEST(TableWrites, NeverShrinkTheTable) {
  for (bool counted_all : {false, true}) {
    SCOPED_TRACE(counted_all);
    MenuSetDescription spec = three_items();
    spec.items[2].ARGPROMPT = "Month";
    test::RunnerRig r;
    r.build(spec);
    std::string table = r.f.tmp.read("start/sales/vrx.dbf");
    const uint32_t count = bytes::u32(table, test::dbf_at::kRecordCount);
    if (!counted_all) {
      // Records 4 and 5 (the submenus' items) uncounted; the index, rebuilt
      // at the start, knows the first three only.
      bytes::set_u32(table, test::dbf_at::kRecordCount, count - 2);
      r.f.tmp.write("start/sales/vrx.dbf", table);
      std::filesystem::remove(r.set_path("vrx.ntx"));
    }
    r.platform().type(std::string(2, static_cast<char>(key::kDown)) + "\rmay\r");
    ASSERT_EQ(r.run({"sales"}), 0);
    EXPECT_EQ(r.start_file("choice1.bat"), std::string("choice2 may\x1a"));
    const std::string after = r.f.tmp.read("start/sales/vrx.dbf");
    ASSERT_EQ(after.size(), table.size());
    const size_t past_third = test::TableOffsets(table).record(4);
    EXPECT_EQ(after.substr(past_third), table.substr(past_third));
    EXPECT_EQ(bytes::u32(after, test::dbf_at::kRecordCount),
              bytes::u32(table, test::dbf_at::kRecordCount));
    EXPECT_EQ(after.back(), '\x1a');
  }
}

#ifndef _WIN32
// (File times, owners and links made with the POSIX calls.)

// The new files of the atomic writes that a killed run left behind are
// removed by the next run that writes there: only names of that pattern,
// only this user's regular files, only those older than the run.
TEST(TableWrites, LeftoversOfAKilledRunGoAtTheNextWriteThere) {
  test::RunnerRig r;
  r.build(three_items());
  const std::string start = r.start_path(), set = r.set_path();
  const auto make = [](const std::string& path, bool old) {
    std::ofstream(path) << "partial";
    if (old) {
      const timespec times[2] = {{1577836800, 0}, {1577836800, 0}};  // 2020
      ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
  };
  const std::vector<std::string> gone = {
      start + "/choice1.bat.Ab12Cd", start + "/choice2.bat.ZZZZZZ", set + "/settings.dat.q1W2e3",
      set + "/SETTINGS.DAT.a1b2c3"};
  const std::vector<std::string> kept = {start + "/choice1.bat.Fresh1", start + "/choice1.bat.keep",
                                         start + "/notes.txt.ABCDEF", start + "/choice1.bat.a-b_c.",
                                         start + "/choice1.bat.Other1"};
  for (const std::string& p : gone) make(p, true);
  for (const std::string& p : kept) make(p, p.find("Fresh1") == std::string::npos);
  const bool can_chown = ::chown(kept.back().c_str(), 1, 1) == 0;
  ::symlink("/etc/hostname", (start + "/choice1.bat.Link01").c_str());
  r.platform().type("c\r");  // Calendar: choice1.bat and settings.dat
  ASSERT_EQ(r.run({"sales"}), 0);
  EXPECT_EQ(r.start_file("choice1.bat"), std::string("cal\x1a"));
  for (const std::string& p : gone) EXPECT_FALSE(std::filesystem::exists(p)) << p;
  for (const std::string& p : kept) {
    if (can_chown || p != kept.back()) {
      EXPECT_TRUE(std::filesystem::exists(p)) << p;
    }
  }
  EXPECT_TRUE(std::filesystem::is_symlink(start + "/choice1.bat.Link01"));
}
#endif

}  // namespace
}  // namespace qv
