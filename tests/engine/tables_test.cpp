// The table engine over real files: opening, records and memos, indexes and
// navigation, DELETED, shared and exclusive access, and damaged files.
#include "engine/tables.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "formats/bytes.h"
#include "formats/layout_offsets.h"
#include "platform/file_io.h"
#include "runtime/failure.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

// Runs the table engine over files in a temporary directory and checks the values it returns, the
// failures it throws and the bytes it leaves on disk. make_items builds ITEMS from these fields
// and leaves it open; the tests then index, move, seek or replace, often closing the table before
// they read a file directly. Failures come back as values through failure_of, while error numbers
// and the network flag are read from the RuntimeStatus given to Tables. Where two openers meet, a
// second Tables with its own status works on the same DosFs.
const std::vector<dbf::FieldDef> kFields = {
    {"MENU", 'N', 6, 0}, {"ITEM", 'N', 4, 1}, {"NAME", 'C', 20, 0},
    {"WHEN", 'D', 8, 0}, {"OK", 'L', 1, 0},   {"TEXT", 'M', 10, 0},
};

// The clock handed to Tables, fixed so that the date bytes in a file header can be compared
// exactly.
Ymd fixed_today() { return Ymd{2026, 12, 20}; }

// Turns an expected throw into a value to inspect. When nothing is thrown the test is marked
// failed and a kRunError is returned, so the caller's own checks can still run; an exception of
// another type passes through.
template <typename F>
Failure failure_of(F&& f) {
  try {
    f();
  } catch (const Failure& e) {
    return e;
  }
  ADD_FAILURE() << "no failure";
  return Failure(FailureKind::kRunError);
}

class TablesTest : public ::testing::Test {
 protected:
  // The order of these members matters: fs needs the path of dir, and t is built on fs and status,
  // so each must exist before the next and t is destroyed first.
  test::TempDir dir;
  DosFs fs{{}, dir.path()};
  RuntimeStatus status;
  Tables t{fs, status, fixed_today};

  // A table ITEMS with (menu, item, name) rows, in the order given.
  void make_items(const std::vector<std::tuple<int, double, std::string>>& rows) {
    // The rows become records 1, 2 and so on, whatever their keys; WHEN, OK and TEXT stay blank.
    // The last row is the current record afterwards, which some tests rely on when they replace a
    // field next.
    t.create("items", kFields);
    t.use("ITEMS");
    for (const auto& [menu, item, name] : rows) {
      t.append_blank();
      t.replace("MENU", Value::number(menu));
      t.replace("ITEM", Value::number(item, 4, 1));
      t.replace("NAME", Value(name));
    }
  }
  // Walks whatever order is in force, by index or by record number, and honours the DELETED
  // setting. It leaves the table at its end, so a caller has to move before it uses the current
  // record again.
  std::vector<std::string> names_in_order() {
    std::vector<std::string> out;
    for (t.go_top(); !t.eof(); t.skip(1)) {
      std::string n(t.field("NAME").text_or_empty());
      // A blank name finds no last character; npos + 1 wraps to 0 and the result is an empty
      // string.
      out.push_back(n.substr(0, n.find_last_not_of(' ') + 1));
    }
    return out;
  }
};

TEST_F(TablesTest, FieldsReadBackAsValuesAfterReopening) {
  t.create("items", kFields);
  t.use("ITEMS");
  t.append_blank();
  t.replace("MENU", Value::number(12));
  t.replace("ITEM", Value::number(3.25, 4, 1));
  t.replace("NAME", Value("Editor"));
  // As a Julian day number, 2461395 is 20 December 2026, the same day fixed_today returns.
  t.replace("WHEN", Value(Date{2461395}));
  t.replace("OK", Value(true));
  t.replace("TEXT", Value("line 1\r\nline 2"));
  // Closing first makes the checks below read what reached the files rather than values still held
  // by the open table.
  t.close_all();

  t.use("items");
  EXPECT_EQ(t.reccount(), 1u);
  EXPECT_EQ(t.field("MENU"), Value(Numeric{12, 6, 0}));
  EXPECT_EQ(t.field("ITEM"), Value(Numeric{3.3, 4, 1}));  // stored as " 3.3"
  EXPECT_EQ(t.field("name"), Value("Editor" + std::string(14, ' ')));
  EXPECT_EQ(t.field("WHEN"), Value(Date{2461395}));
  EXPECT_EQ(t.field("OK"), Value(true));
  EXPECT_EQ(t.field("TEXT"), Value("line 1\r\nline 2"));
  t.close_all();

  const std::string file = dir.read("items.dbf");
  EXPECT_EQ(static_cast<uint8_t>(file[0]), 0x83);
  // The header date as year without century, month and day: 26, 12 and 20 from fixed_today.
  EXPECT_EQ(file.substr(1, 3), std::string("\x1A\x0C\x14", 3));
  EXPECT_EQ(file.size(), test::TableOffsets(file).record(2) + 1);  // one record, the end byte
  EXPECT_EQ(file.back(), '\x1A');
  EXPECT_TRUE(dir.exists("items.dbt"));
}

TEST_F(TablesTest, OpenErrorsNameTheFileAsTried) {
  const Failure f = failure_of([&] { t.use("VRX"); });
  EXPECT_EQ(f.kind(), FailureKind::kOpenError);
  EXPECT_EQ(f.model(), "USE");
  EXPECT_EQ(f.operands().at(0), Value("VRX.DBF"));
  // A missing file sets the error number but not the network flag, which is kept for a table that
  // another opener holds.
  EXPECT_EQ(status.dos_error, 2);
  EXPECT_FALSE(status.net_error);

  make_items({{1, 1, "a"}});
  const Failure g = failure_of([&] { t.set_index({"NOPE"}); });
  EXPECT_EQ(g.model(), "SET INDEX");
  EXPECT_EQ(g.operands().at(0), Value("NOPE.NTX"));
}

TEST_F(TablesTest, NamesMatchWithoutRegardToCase) {
  make_items({{1, 1, "a"}});
  t.close_all();
  // The table and its memo file get different mixtures of case, so each has to be found by a
  // search that ignores case, and the alias still comes out in upper case.
  ASSERT_EQ(::rename(dir.at("items.dbf").c_str(), dir.at("Items.DBF").c_str()), 0);
  ASSERT_EQ(::rename(dir.at("items.dbt").c_str(), dir.at("ITEMS.dbt").c_str()), 0);
  t.use("iTeMs");
  EXPECT_EQ(t.alias(), "ITEMS");
  EXPECT_EQ(t.reccount(), 1u);
}

TEST_F(TablesTest, MemoRewrittenInPlaceOnlyWhenShortAndAlreadyThere) {
  make_items({{1, 1, "a"}});
  const auto memo_size = [&] { return dir.read("items.dbt").size(); };
  // Closes the table so that its writes are in the file, takes the ten bytes of record 1's TEXT
  // field, and opens ITEMS again so the next replace has a current record.
  const auto block = [&] {
    t.close_all();
    const std::string f = dir.read("items.dbf");
    t.use("ITEMS");
    return f.substr(test::TableOffsets(f).field(1, "TEXT"), 10);
  };
  EXPECT_EQ(block(), std::string(10, ' '));  // never written: blank
  t.replace("TEXT", Value("first"));
  EXPECT_EQ(block(), "         1");
  t.replace("TEXT", Value(std::string(510, 'x')));  // 510 + 1 < 512: in place
  EXPECT_EQ(block(), "         1");
  const size_t before = memo_size();
  t.replace("TEXT", Value(std::string(511, 'y')));  // 511 + 1 is not below 512
  EXPECT_EQ(block(), "         2");
  // Three blocks of 512 bytes: block 0 with the next-free number, block 1 with the earlier text,
  // and block 2 with the new one.
  EXPECT_EQ(memo_size(), 1024u + 512u);
  EXPECT_GT(memo_size(), before);
  EXPECT_EQ(t.field("TEXT"), Value(std::string(511, 'y')));
  const std::string dbt = dir.read("items.dbt");
  EXPECT_EQ(bytes::u32(dbt, 0), 3u);  // next free block after the text
  // An empty text takes no block: the field goes back to blanks, as if it had never been written.
  t.replace("TEXT", Value(""));
  EXPECT_EQ(block(), std::string(10, ' '));
  EXPECT_EQ(t.field("TEXT"), Value(""));
}

TEST_F(TablesTest, IndexOrderSkipAndTheRecordPastTheLast) {
  make_items({{7, 2, "seven-2"}, {1, 1, "one-1"}, {7, 1, "seven-1"}, {12, 1, "twelve-1"}});
  // Fixed-width, right-aligned numbers make text order equal numeric order: 7 sorts before 12, and
  // record 1 has the key "     7 2.0". By record number the order is 2 3 1 4.
  t.index_on("str(menu,6)+str(item,4,1)", "ITEMS");
  EXPECT_TRUE(dir.exists("items.ntx"));
  EXPECT_EQ(names_in_order(),
            (std::vector<std::string>{"one-1", "seven-1", "seven-2", "twelve-1"}));
  t.go_top();
  t.skip(2);
  EXPECT_EQ(t.recno(), 1u);
  t.skip(-1);
  EXPECT_EQ(t.recno(), 3u);
  // Going back too far stops on the first record in key order, record 2, and sets bof.
  t.skip(-5);
  EXPECT_TRUE(t.bof());
  EXPECT_EQ(t.recno(), 2u);
  t.skip(10);
  EXPECT_TRUE(t.eof());
  // The end position is one past the last record number, 4 + 1, whichever record is last in key
  // order. Fields read there give blanks, zero and an empty memo.
  EXPECT_EQ(t.recno(), 5u);
  EXPECT_EQ(t.field("NAME"), Value(std::string(20, ' ')));
  EXPECT_EQ(t.field("MENU").num().value, 0);
  EXPECT_EQ(t.field("TEXT"), Value(""));
  t.skip(-1);
  EXPECT_EQ(t.recno(), 4u);  // back from the end: the last in key order
  // go_to takes a record number even while an index sets the order.
  t.go_to(3);
  EXPECT_EQ(t.field("NAME").chr().substr(0, 7), "seven-1");
}

TEST_F(TablesTest, SeekComparesOverTheSearchValue) {
  make_items({{7, 2, "seven-2"}, {1, 1, "one-1"}, {7, 1, "seven-1"}});
  t.index_on("str(menu,6)+str(item,4,1)", "ITEMS");
  // The search value is shorter than the key, so only its six characters are compared. Records 3
  // and 1 both match, and the first in key order, record 3, is found.
  EXPECT_TRUE(t.seek(Value("     7")));
  EXPECT_TRUE(t.found());
  EXPECT_EQ(t.recno(), 3u);
  EXPECT_TRUE(t.seek(Value("     7 2.0")));
  EXPECT_EQ(t.recno(), 1u);
  EXPECT_FALSE(t.seek(Value("     3")));
  EXPECT_FALSE(t.found());
  EXPECT_TRUE(t.eof());
  // A failed search leaves the table at its end: three records, so record number 4.
  EXPECT_EQ(t.recno(), 4u);
  EXPECT_EQ(t.field("NAME"), Value(std::string(20, ' ')));
  t.go_top();
  EXPECT_FALSE(t.found());  // moving clears FOUND
}

TEST_F(TablesTest, NumericAndDateSearchValuesBecomeKeyText) {
  make_items({{300, 1, "c"}, {-5, 1, "minus"}, {20, 1, "b"}});
  t.index_on("menu", "BYMENU");
  // The negative number has to sort below the positive ones, which the order minus, b, c shows for
  // -5, 20 and 300.
  EXPECT_EQ(names_in_order(), (std::vector<std::string>{"minus", "b", "c"}));
  EXPECT_TRUE(t.seek(Value::number(20)));
  EXPECT_EQ(t.recno(), 3u);
  EXPECT_TRUE(t.seek(Value::number(-5)));
  EXPECT_EQ(t.recno(), 2u);
  EXPECT_FALSE(t.seek(Value::number(21)));

  // The failed search above left no current record, so a move is needed before replace can write.
  t.go_to(1);
  t.replace("WHEN", Value(Date{2461395}));
  t.index_on("when", "BYDATE");
  EXPECT_TRUE(t.seek(Value(Date{2461395})));
  EXPECT_EQ(t.recno(), 1u);
}

TEST_F(TablesTest, DeletedRecordsAreSkippedWhenDeletedIsOn) {
  make_items({{1, 1, "a"}, {1, 2, "b"}, {1, 3, "c"}, {2, 1, "d"}});
  t.go_to(1);
  t.delete_record();
  t.go_to(3);
  t.delete_record();
  t.go_to(4);
  t.delete_record();
  // The second round adds an index whose key order equals record order, so the same expectations
  // hold for both ways of moving.
  for (bool indexed : {false, true}) {
    if (indexed) t.index_on("str(menu,6)+str(item,4,1)", "ITEMS");
    t.set_deleted(false);
    EXPECT_EQ(names_in_order().size(), 4u);
    t.set_deleted(true);
    EXPECT_EQ(names_in_order(), std::vector<std::string>{"b"}) << indexed;
    t.go_to(2);
    // Record 1 is hidden, so nothing visible lies before record 2: the move stays there and sets
    // bof.
    t.skip(-1);
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.recno(), 2u);
    if (indexed) {
      EXPECT_FALSE(t.seek(Value("     2")));  // its only record is deleted
      // The first entry that matches belongs to deleted record 1, so the search has to go on to
      // the next match, record 2.
      EXPECT_TRUE(t.seek(Value("     1")));
      EXPECT_EQ(t.recno(), 2u);
    }
  }
}

// Records 1 and 4 deleted; by name the order is 4 2 5 1 3, so the visible
// records are 2 3 5 in record order and 2 5 3 in index order. Every move
// passes over the hidden ones in both orders alike.
TEST_F(TablesTest, MovesPassOverHiddenRecordsInEitherOrder) {
  make_items({{1, 1, "d"}, {1, 2, "b"}, {1, 3, "e"}, {1, 4, "a"}, {1, 5, "c"}});
  for (uint32_t r : {1u, 4u}) {
    t.go_to(r);
    t.delete_record();
  }
  t.set_deleted(true);
  struct Move {
    const char* what;
    std::function<void(Tables&)> move;
    uint32_t natural, indexed;  // the record then current in each order
    bool bof, eof;
  };
  // The rows form one sequence: each move starts where the row before it ended, so a row can't be
  // reordered or dropped alone. The end is record 6, one past the five records, in both orders.
  const Move moves[] = {
      {"go bottom", [](Tables& x) { x.go_bottom(); }, 5, 3, false, false},
      {"back one", [](Tables& x) { x.skip(-1); }, 3, 5, false, false},
      {"back one more", [](Tables& x) { x.skip(-1); }, 2, 2, false, false},
      {"back before the first", [](Tables& x) { x.skip(-1); }, 2, 2, true, false},
      {"go top", [](Tables& x) { x.go_top(); }, 2, 2, false, false},
      {"on one", [](Tables& x) { x.skip(1); }, 3, 5, false, false},
      {"on past the last", [](Tables& x) { x.skip(5); }, 6, 6, false, true},
      {"back from the end", [](Tables& x) { x.skip(-1); }, 5, 3, false, false},
      {"back two", [](Tables& x) { x.skip(-2); }, 2, 2, false, false},
  };
  for (bool indexed : {false, true}) {
    // No reset is needed between the rounds, because the first row, go bottom, sets the position
    // anew.
    if (indexed) t.index_on("upper(name)", "BYNAME");
    for (const Move& m : moves) {
      SCOPED_TRACE(std::string(m.what) + (indexed ? ", by name" : ", by record"));
      m.move(t);
      EXPECT_EQ(t.recno(), indexed ? m.indexed : m.natural);
      EXPECT_EQ(t.bof(), m.bof);
      EXPECT_EQ(t.eof(), m.eof);
    }
  }
}

TEST_F(TablesTest, ReplaceKeepsEveryOpenIndexInStep) {
  make_items({{1, 1, "a"}, {2, 1, "b"}, {3, 1, "c"}});
  t.index_on("str(menu,6)", "BYMENU");
  t.index_on("upper(name)", "BYNAME");
  t.close_all();
  // The first index named sets the order, and both have to follow the replaces below.
  t.use("ITEMS", {"BYMENU", "BYNAME"});
  t.go_to(1);
  // This changes the key of the controlling index while record 1 is current; the position must
  // stay on that record, or the next replace would rename another one.
  t.replace("MENU", Value::number(9));
  t.replace("NAME", Value("zz"));
  for (int i = 0; i < 60; ++i) {  // enough to split pages
    t.append_blank();
    t.replace("MENU", Value::number(100 + i));
    std::string name = "n";
    name += std::to_string(i);
    t.replace("NAME", Value(name));
  }
  EXPECT_EQ(names_in_order().front(), "b");
  // By menu the order starts 2, 3, 9, so record 1 with its new number 9 is third, ahead of the
  // appended records from 100 up.
  EXPECT_EQ(names_in_order().at(2), "zz");
  t.set_index({"BYNAME"});
  EXPECT_EQ(names_in_order().back(), "zz");
  EXPECT_TRUE(t.seek(Value("ZZ")));
  EXPECT_EQ(t.recno(), 1u);
  t.set_index({"BYMENU"});
  // The old key has to be gone from the index, not merely joined by the new one.
  EXPECT_FALSE(t.seek(Value("     1")));
  EXPECT_TRUE(t.seek(Value("     9")));
  EXPECT_EQ(t.recno(), 1u);
  // The current record follows its new key.
  t.go_top();
  // The top record has menu 2; with 500 it passes the largest appended number, 159, and becomes
  // the last, so one step on reaches the end.
  t.replace("MENU", Value::number(500));
  t.skip(1);
  EXPECT_TRUE(t.eof());
}

TEST_F(TablesTest, ReplaceFailures) {
  make_items({{1, 1, "a"}});
  // Seven digits do not fit the six columns of MENU.
  EXPECT_EQ(failure_of([&] { t.replace("MENU", Value::number(1234567)); }).kind(),
            FailureKind::kFieldNumericOverflow);
  // With its one decimal the value is written 100.0, five characters for the four columns of ITEM.
  EXPECT_EQ(failure_of([&] { t.replace("ITEM", Value::number(100)); }).kind(),
            FailureKind::kFieldNumericOverflow);
  EXPECT_EQ(failure_of([&] { t.replace("NAME", Value::number(1)); }).kind(),
            FailureKind::kTypeMismatch);
  EXPECT_EQ(t.field("MENU").num().value, 1);  // unchanged
  const Failure u = failure_of([&] { t.field("NOPE"); });
  EXPECT_EQ(u.kind(), FailureKind::kUndefinedIdentifier);
  // Work area 5 has no table open, so reads and writes fail with a class of their own rather than
  // as an unknown field.
  t.select(5);
  EXPECT_EQ(failure_of([&] { t.field("NAME"); }).kind(), FailureKind::kDatabaseRequired);
  EXPECT_EQ(failure_of([&] { t.replace("NAME", Value("x")); }).kind(),
            FailureKind::kDatabaseRequired);
  EXPECT_FALSE(t.seek(Value("x")));  // SEEK with no table does nothing
}

TEST_F(TablesTest, AreasAliasesAndQualifiedFields) {
  make_items({{1, 1, "item"}});
  t.select(2);
  t.create("titles", {{"TITLE", 'C', 10, 0}});
  t.use("TITLES");
  t.append_blank();
  t.replace("TITLE", Value("Main"));
  t.select(1);
  // The letter B names work area 2, and an alias works in either case. Both reads leave area 1
  // selected.
  EXPECT_EQ(t.field("B", "TITLE"), Value("Main      "));
  EXPECT_EQ(t.field("titles", "TITLE"), Value("Main      "));
  EXPECT_EQ(t.selected(), 1);
  EXPECT_TRUE(t.select("TITLES"));
  EXPECT_EQ(t.selected(), 2);
  EXPECT_FALSE(t.select("NOSUCH"));
  // The operand keeps the qualifier, so the message can show the name as Q->TITLE.
  const Failure f = failure_of([&] { t.field("Q", "TITLE"); });
  EXPECT_EQ(f.operands().at(0), Value("Q->TITLE"));
}

TEST_F(TablesTest, ExclusiveOpensKeepOthersOut) {
  make_items({{1, 1, "a"}});
  RuntimeStatus other_status;
  Tables other(fs, other_status, fixed_today);
  const Failure f = failure_of([&] { other.use("ITEMS"); });
  EXPECT_EQ(f.kind(), FailureKind::kOpenError);
  EXPECT_EQ(f.model(), "USE");
  // A table held by another opener sets the network flag and error 32, where the missing file
  // earlier gave error 2 and no flag.
  EXPECT_TRUE(other_status.net_error);
  EXPECT_EQ(other_status.dos_error, 32);
  other.set_exclusive(false);
  EXPECT_THROW(other.use("ITEMS"), Failure);  // shared is kept out as well
  t.close_all();
  other.use("ITEMS");
  // The flag was set by the refused opens, so a successful use has to clear it.
  EXPECT_FALSE(other_status.net_error);
}

TEST_F(TablesTest, SharedAccessNeedsLocksAndSeesOtherWriters) {
  make_items({{1, 1, "a"}, {2, 1, "b"}});
  t.index_on("str(menu,6)", "ITEMS");
  t.close_all();
  t.set_exclusive(false);
  RuntimeStatus s2;
  Tables u(fs, s2, fixed_today);
  u.set_exclusive(false);
  t.use("ITEMS", {"ITEMS"});
  u.use("ITEMS", {"ITEMS"});
  // In shared mode a write needs a record lock first; exclusive use, as in the tests above, needs
  // none.
  EXPECT_EQ(failure_of([&] { t.replace("NAME", Value("x")); }).kind(), FailureKind::kLockRequired);
  ASSERT_TRUE(t.rlock());
  EXPECT_FALSE(u.rlock());  // the same record, held by the first opener
  t.replace("MENU", Value::number(5));
  // The new record is locked by the append itself, so the two replaces that follow need no rlock.
  t.append_blank();
  EXPECT_FALSE(status.net_error);
  t.replace("MENU", Value::number(3));
  t.replace("NAME", Value("new"));
  // The second opener re-reads the header counter and finds both changes.
  EXPECT_TRUE(u.seek(Value("     3")));
  EXPECT_EQ(u.recno(), 3u);
  EXPECT_EQ(u.field("NAME").chr().substr(0, 3), "new");
  EXPECT_TRUE(u.seek(Value("     5")));
  EXPECT_EQ(u.recno(), 1u);
  // Record 1 moved from key 1 to key 5, and the second opener must not find it under the old key.
  EXPECT_FALSE(u.seek(Value("     1")));
  EXPECT_EQ(u.reccount(), 3u);
}

TEST_F(TablesTest, IndexHeldElsewhereIsAnOpenErrorWithoutNetErr) {
  make_items({{1, 1, "a"}});
  t.index_on("str(menu,6)", "ITEMS");
  RuntimeStatus s2;
  Tables u(fs, s2, fixed_today);
  u.create("other", {{"MENU", 'N', 6, 0}});
  u.use("OTHER");
  // The plus sign turns each lambda into a plain function pointer, giving both the same type so
  // that one list can hold them.
  for (auto op : {+[](Tables& x) { x.index_on("str(menu,6)", "ITEMS"); },
                  +[](Tables& x) { x.set_index({"ITEMS"}); }}) {
    // Set beforehand so the check below proves that the failure clears the flag; a flag that was
    // false already would prove nothing.
    s2.net_error = true;
    const Failure f = failure_of([&] { op(u); });
    EXPECT_EQ(f.kind(), FailureKind::kOpenError);
    EXPECT_EQ(f.operands().at(0), Value("ITEMS.NTX"));
    EXPECT_EQ(s2.dos_error, 32);
    EXPECT_FALSE(s2.net_error);  // NETERR speaks of USE only
  }
  EXPECT_EQ(t.reccount(), 1u);  // the holder's index is untouched
  EXPECT_TRUE(t.seek(Value("     1")));
}

TEST_F(TablesTest, SharedAppendThatCannotLockSetsNetErr) {
  make_items({{1, 1, "a"}});
  t.close_all();
  t.set_exclusive(false);
  t.use("ITEMS");
  // Another opener holds the lock of the record an append would add (the
  // record locks sit at byte 0x40000000 + record number).
  auto other = HostFile::open(dir.at("items.dbf"), HostFile::Mode::kReadWrite);
  ASSERT_TRUE(other);
  ASSERT_TRUE(other->try_lock(0x40000000 + 2, LockKind::kExclusive));
  t.append_blank();
  EXPECT_TRUE(status.net_error);
  EXPECT_EQ(t.reccount(), 1u);
  other->close();
  t.append_blank();
  EXPECT_FALSE(status.net_error);
  EXPECT_EQ(t.reccount(), 2u);
  EXPECT_EQ(t.recno(), 2u);
  t.replace("NAME", Value("locked by the append"));
}

// Whether another opener could take the update lock of a file now (it
// sits at byte 0x3FFFFFFF).
bool update_lock_free(const std::string& path) {
  const auto other = HostFile::open(path, HostFile::Mode::kReadWrite);
  return other && !other->locked_elsewhere(0x3FFFFFFF);
}

// An append that finds a file damaged under it (by another writer) fails,
// and leaves neither file's update lock held: the other openers go on.
TEST_F(TablesTest, AFailedAppendGivesBackTheUpdateLocks) {
  struct Case {
    const char* what;
    const char* file;
    size_t at;  // a 4-byte number set to 1 << 20
  };
  const Case cases[] = {
      {"the table's record count past its end", "items.dbf", 4},
      {"the index's root page past its end", "items.ntx", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Builds ITEMS and its index anew, so the damage of the case before does not carry over.
    make_items({{1, 1, "a"}});
    t.index_on("str(menu,6)", "ITEMS");
    t.close_all();
    t.set_exclusive(false);
    t.use("ITEMS", {"ITEMS"});
    std::string bytes = dir.read(c.file);
    bytes::set_u32(bytes, c.at, 1 << 20);
    // Written while the table is open, so the damage is met by the append and not by use.
    dir.write(c.file, bytes);
    EXPECT_THROW(t.append_blank(), Failure);
    // Both locks are checked for either damaged file: the failure may come while the other file's
    // lock is already held.
    EXPECT_TRUE(update_lock_free(dir.at("items.dbf")));
    EXPECT_TRUE(update_lock_free(dir.at("items.ntx")));
    t.close_all();
    // Puts back the mode the first round started in, so that the next one builds its files under
    // the same conditions.
    t.set_exclusive(true);
  }
}

TEST_F(TablesTest, ZeroLengthKey) {
  make_items({{1, 1, ""}});
  // Trimming a blank name leaves no characters at all, so there is no key width to build with, and
  // the index file must not be left behind.
  const Failure f = failure_of([&] { t.index_on("trim(name)", "EMPTY"); });
  EXPECT_EQ(f.kind(), FailureKind::kZeroLengthIndexKey);
  EXPECT_FALSE(dir.exists("empty.ntx"));
}

// What lies past the counted records may be records a writer did not count
// yet: a write keeps the file's length.
TEST_F(TablesTest, CloseRewritesTheHeaderAndKeepsTheFilesLength) {
  make_items({{1, 1, "a"}});
  t.close_all();
  // Bytes another program left after the end byte.
  std::string file = dir.read("items.dbf") + "junk";
  file[test::dbf_at::kDate] = 99;  // an old date
  dir.write("items.dbf", file);
  t.use("ITEMS");
  t.close_all();
  // The odd date byte makes this check sharper: a header rewritten on closing would carry the
  // fixed date instead of 99.
  EXPECT_EQ(dir.read("items.dbf"), file);  // nothing changed: nothing written
  t.use("ITEMS");
  t.replace("NAME", Value("b"));
  t.close_all();
  const std::string after = dir.read("items.dbf");
  EXPECT_EQ(after.size(), file.size());
  // The record is rewritten in place, so the end byte and the four bytes after it keep their
  // position at the end of the file.
  EXPECT_EQ(after.substr(after.size() - 5), "\x1Ajunk");
  EXPECT_EQ(after[test::dbf_at::kDate], 26);
}

// The files of ITEMS as a case finds them: sound ones damaged in one place.
struct ItemFiles {
  std::string dbf, ntx;
  std::optional<std::string> dbt;  // none: the memo file is missing
};

// Each damaged file fails with its failure when the engine meets the damage,
// and no file is written.
TEST_F(TablesTest, DamagedFilesFailWithoutBeingWritten) {
  make_items({{1, 1, "a"}, {2, 1, "b"}});
  t.replace("TEXT", Value("memo"));  // record 2's memo: block 1
  t.index_on("str(menu,6)", "ITEMS");
  t.close_all();
  // Copies taken after closing; each case damages its own copy, so one case's damage never reaches
  // the next.
  const ItemFiles sound{dir.read("items.dbf"), dir.read("items.ntx"), dir.read("items.dbt")};
  const test::TableOffsets table(sound.dbf);
  const test::IndexOffsets index(sound.ntx);
  const auto open_table = [](Tables& x) { x.use("ITEMS"); };
  struct Case {
    const char* what;
    std::function<void(ItemFiles&)> damage;
    // Kept apart from the damage because the moment differs: some faults show on opening the
    // table, others only when an index is attached or a memo is read.
    std::function<void(Tables&)> meet;  // what meets the damage
    FailureKind kind;
    // Left empty where a case makes no demand on the error number; the same goes for the file name
    // below.
    std::optional<int> dos_error;
    std::optional<std::string> names;  // the file the failure names
  };
  const Case cases[] = {
      {"a record count one larger than the file holds (a copy cut short)",
       [](ItemFiles& f) {
         // The header says three records while the file holds two, and dropping the end byte makes
         // it look like a copy that stopped early.
         bytes::set_u32(f.dbf, test::dbf_at::kRecordCount, 3);
         f.dbf.pop_back();
       },
       open_table, FailureKind::kOpenError, 13, std::nullopt},
      {"an index root far past the end",
       [](ItemFiles& f) { bytes::set_u32(f.ntx, test::ntx_at::kRoot, 1 << 20); },
       [](Tables& x) { x.use("ITEMS", {"ITEMS"}); }, FailureKind::kIndexFileCorrupted, std::nullopt,
       std::nullopt},
      {"an index entry for record 9 of a table with two",
       [&](ItemFiles& f) { bytes::set_u32(f.ntx, index.recno(index.root(), 0), 9); },
       [](Tables& x) {
         x.use("ITEMS");
         x.set_index({"ITEMS"});
       },
       FailureKind::kIndexFileCorrupted, std::nullopt, std::nullopt},
      {"a memo field naming block 40 of a two-block memo file",
       [&](ItemFiles& f) { f.dbf.replace(table.field(2, "TEXT"), 10, "        40"); },
       [](Tables& x) {
         x.use("ITEMS");
         x.go_to(2);
         x.field("TEXT");
       },
       FailureKind::kOpenError, std::nullopt, "ITEMS.DBT"},
      // Reported, not read into memory whole.
      {"a memo that lost its end byte, in a memo file of more than a megabyte",
       [](ItemFiles& f) {
         // Keeps block 0 and fills everything from block 1 on with 'x', so a reader looking for
         // the end of the memo meets none before the file ends.
         f.dbt->resize(512);
         *f.dbt += std::string((1 << 20) + 4096, 'x');
       },
       [](Tables& x) {
         x.use("ITEMS");
         x.go_to(2);
         x.field("TEXT");
       },
       FailureKind::kOpenError, std::nullopt, std::nullopt},
      {"the memo file missing for a table with memo fields", [](ItemFiles& f) { f.dbt.reset(); },
       open_table, FailureKind::kOpenError, 2, "ITEMS.DBT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemFiles files = sound;
    c.damage(files);
    dir.write("items.dbf", files.dbf);
    dir.write("items.ntx", files.ntx);
    // Every file is written or removed for each case, since the previous case left its own
    // versions in the directory.
    if (files.dbt)
      dir.write("items.dbt", *files.dbt);
    else
      ::unlink(dir.at("items.dbt").c_str());
    const Failure f = failure_of([&] { c.meet(t); });
    EXPECT_EQ(f.kind(), c.kind);
    if (c.dos_error) {
      EXPECT_EQ(status.dos_error, *c.dos_error);
    }
    if (c.names) {
      EXPECT_EQ(f.operands().at(0), Value(*c.names));
    }
    // Closing comes before the comparison so that a write made on closing would be caught as well.
    t.close_all();
    EXPECT_EQ(dir.read("items.dbf"), files.dbf);
    EXPECT_EQ(dir.read("items.ntx"), files.ntx);
    if (files.dbt) {
      EXPECT_EQ(dir.read("items.dbt"), *files.dbt);
    }
  }
}

}  // namespace
}  // namespace qv
