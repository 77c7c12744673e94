// System routines over mapped drives C and D.
#include "routines/system.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace qv {
namespace {

// Runs DOS-style directory and drive routines against two temporary host directories mapped as C
// and D. Each test gets a fresh tree and file system, so a changed directory or drive lasts only
// within that test. Uppercase names call through Value arguments, as a script would; the lowercase
// *_routine functions take plain strings and mostly set up or read back the state.
class SystemRoutines : public ::testing::Test {
 protected:
  SystemRoutines() {
    tmp.mkdir("c/SUB");
    tmp.mkdir("c/Menus/Default");
    tmp.mkdir("d/data");
    fs.emplace(DosFs::DriveMap{{'C', tmp.at("c")}, {'D', tmp.at("d")}}, tmp.at("c"));
  }
  Value call(Value (*r)(DosFs&, Args), Value arg) { return r(*fs, std::vector<Value>{arg}); }
  test::TempDir tmp;
  // Emplaced only once the directories exist, and declared after tmp so that it is destroyed
  // before them.
  std::optional<DosFs> fs;
};

TEST_F(SystemRoutines, ChdirTakesThePathUpToTheFirstBlank) {
  // Leading blanks are skipped and the path ends at the next blank, so "  SUB  X" changes to SUB
  // and X is ignored.
  EXPECT_EQ(call(CHDIR, "  SUB  X"), Value(true));
  EXPECT_EQ(curdir_routine(*fs, ""), "C:\\SUB");
  EXPECT_EQ(call(CHDIR, ""), Value(false));
  EXPECT_EQ(call(CHDIR, "   "), Value(false));
  EXPECT_EQ(call(CHDIR, "\\"), Value(true));
  EXPECT_EQ(curdir_routine(*fs, ""), "C:\\");
  EXPECT_EQ(call(CHDIR, Value::number(3)), Value(false));
}

TEST_F(SystemRoutines, MkdirCreatesOneDirectory) {
  EXPECT_EQ(call(MKDIR, "NEW"), Value(true));
  // The name given as NEW lands on the host in lower case.
  EXPECT_TRUE(tmp.exists("c/new"));
  EXPECT_EQ(call(MKDIR, "new"), Value(false));   // exists
  EXPECT_EQ(call(MKDIR, "x\\y"), Value(false));  // parent missing
  EXPECT_EQ(call(MKDIR, "D:\\vrx"), Value(true));
  EXPECT_TRUE(tmp.exists("d/vrx"));
}

TEST_F(SystemRoutines, IsdirChangesNothing) {
  // Sets D's own directory while C stays current, giving ISDIR state on both drives to disturb.
  ASSERT_TRUE(chdir_routine(*fs, "D:\\DATA"));
  EXPECT_EQ(ISDIR(*fs, std::vector<Value>{"D:\\NONE"}), Value(false));
  EXPECT_EQ(ISDIR(*fs, std::vector<Value>{"D:\\"}), Value(true));
  EXPECT_EQ(ISDIR(*fs, std::vector<Value>{"menus\\default"}), Value(true));
  EXPECT_EQ(fs->current_drive(), 'C');
  EXPECT_EQ(curdir_routine(*fs, "D"), "D:\\data");
  EXPECT_EQ(curdir_routine(*fs, ""), "C:\\");
}

TEST_F(SystemRoutines, CurdirNamesADrive) {
  // With D current, the call without arguments cannot pass by reporting the starting drive.
  setdrive_routine(*fs, "D");
  EXPECT_EQ(CURDIR(*fs, std::vector<Value>{}), Value("D:\\"));
  EXPECT_EQ(curdir_routine(*fs, "d"), curdir_routine(*fs, "D"));
  EXPECT_EQ(curdir_routine(*fs, "1"), "");
  EXPECT_EQ(curdir_routine(*fs, "E"), "");  // not mapped
  EXPECT_EQ(curdir_routine(*fs, "  c"), "C:\\");
}

TEST_F(SystemRoutines, SetdriveTakesTheFirstNonBlankLetter) {
  EXPECT_EQ(SETDRIVE(*fs, std::vector<Value>{"  d:"}), Value(false));  // no result: .F.
  EXPECT_EQ(fs->current_drive(), 'D');
  // No letter, or an unmapped one, leaves D selected.
  for (const char* arg : {"", "1", "   ", "Q"}) {
    setdrive_routine(*fs, arg);
    EXPECT_EQ(fs->current_drive(), 'D') << arg;
  }
}

TEST(Cputype, ModernProcessorsAreNotAnEightyEightySix) {
  EXPECT_EQ(CPUTYPE({}), Value::number(80386));
}

}  // namespace
}  // namespace qv
