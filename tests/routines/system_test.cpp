// System routines over mapped drives C and D.
#include "routines/system.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace qv {
namespace {

class SystemRoutines : public ::testing::Test {
 protected:
  SystemRoutines() {
    tmp.mkdir("c/SUB");
    tmp.mkdir("c/Menus/Default");
    tmp.mkdir("d/data");
    fs.emplace(DosFs::DriveMap{{'C', tmp.at("c")}, {'D', tmp.at("d")}}, tmp.at("c"));
  }
  test::TempDir tmp;
  std::optional<DosFs> fs;
};

TEST_F(SystemRoutines, ChdirTakesThePathUpToTheFirstBlank) {
  EXPECT_TRUE(chdir_routine(*fs, "  SUB  X"));
  EXPECT_EQ(curdir_routine(*fs, ""), "C:\\SUB");
  EXPECT_FALSE(chdir_routine(*fs, ""));
  EXPECT_FALSE(chdir_routine(*fs, "   "));
  EXPECT_FALSE(chdir_routine(*fs, std::string_view("\0SUB", 4)));  // ends at the NUL
  EXPECT_TRUE(chdir_routine(*fs, "\\"));
  EXPECT_EQ(curdir_routine(*fs, ""), "C:\\");
}

TEST_F(SystemRoutines, MkdirCreatesOneDirectory) {
  EXPECT_TRUE(mkdir_routine(*fs, "NEW"));
  EXPECT_TRUE(tmp.exists("c/new"));
  EXPECT_FALSE(mkdir_routine(*fs, "new"));   // exists
  EXPECT_FALSE(mkdir_routine(*fs, "x\\y"));  // parent missing
  EXPECT_TRUE(mkdir_routine(*fs, "D:\\vrx"));
  EXPECT_TRUE(tmp.exists("d/vrx"));
}

TEST_F(SystemRoutines, IsdirChangesNothing) {
  ASSERT_TRUE(chdir_routine(*fs, "D:\\DATA"));
  EXPECT_FALSE(isdir_routine(*fs, "D:\\NONE"));
  EXPECT_TRUE(isdir_routine(*fs, "D:\\"));
  EXPECT_TRUE(isdir_routine(*fs, "menus\\default"));
  EXPECT_EQ(fs->current_drive(), 'C');
  EXPECT_EQ(curdir_routine(*fs, "D"), "D:\\data");
  EXPECT_EQ(curdir_routine(*fs, ""), "C:\\");
}

TEST_F(SystemRoutines, CurdirNamesADrive) {
  setdrive_routine(*fs, "D");
  EXPECT_EQ(curdir_routine(*fs, ""), "D:\\");
  EXPECT_EQ(curdir_routine(*fs, "d"), curdir_routine(*fs, "D"));
  EXPECT_EQ(curdir_routine(*fs, "1"), "");
  EXPECT_EQ(curdir_routine(*fs, "E"), "");  // not mapped
  EXPECT_EQ(curdir_routine(*fs, "  c"), "C:\\");
}

TEST_F(SystemRoutines, SetdriveTakesTheFirstNonBlankLetter) {
  setdrive_routine(*fs, "  d:");
  EXPECT_EQ(fs->current_drive(), 'D');
  for (const char* arg : {"", "1", "   ", "Q"}) {
    setdrive_routine(*fs, arg);
    EXPECT_EQ(fs->current_drive(), 'D') << arg;
  }
}

TEST(Cputype, ModernProcessorsAreNotAnEightyEightySix) { EXPECT_EQ(cputype_routine(), 80386); }

}  // namespace
}  // namespace qv
