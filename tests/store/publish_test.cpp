// Publishing whole sets: the publish lock, the build beside and the swap,
// kept versions while runners hold them, and the rollback.
#include "sets/publish.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/table_file.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A stand-in for a whole set: one table file with `text` in it.
std::function<void(const std::string&)> writes(const std::string& text) {
  return [text](const std::string& dir) {
    write_file(dir + "/vrx.dbf", text);
    write_file(dir + "/vrxtitle.dbf", text);
  };
}

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// A runner showing the set: the item table opened as the runner opens it.
std::unique_ptr<TableFile> runner_holds(const std::string& table) {
  TableFile::OpenResult result;
  int err = 0;
  auto f = TableFile::open(table, Access::kExclusive, &result, &err);
  EXPECT_EQ(result, TableFile::OpenResult::kOpened);
  return f;
}

TEST(Publish, ANewSetAppearsWholeAndAnExistingOneIsRefused) {
  test::TempDir tmp;
  const std::string set = tmp.at("SALES");
  {
    auto lock = PublishLock::acquire(set);
    publish_set(lock, set, PublishMode::kNewOnly, writes("one"));
    EXPECT_THROW(publish_set(lock, set, PublishMode::kNewOnly, writes("two")), PublishRefused);
  }
  EXPECT_EQ(tmp.read("SALES/vrx.dbf"), "one");
  // Beside the set only hidden names: nothing a set lookup would take.
  EXPECT_EQ(names_in(tmp.path()), (std::vector<std::string>{".SALES.lock", "SALES"}));
}

TEST(Publish, AFailedWriteLeavesTheSetAsItWasAndNothingBehind) {
  test::TempDir tmp;
  const std::string set = tmp.at("SALES");
  auto lock = PublishLock::acquire(set);
  auto fails = [](const std::string& dir) {
    write_file(dir + "/vrx.dbf", "half");
    throw std::runtime_error("disk full");
  };
  EXPECT_THROW(publish_set(lock, set, PublishMode::kNewOnly, fails), std::runtime_error);
  EXPECT_FALSE(tmp.exists("SALES"));
  publish_set(lock, set, PublishMode::kNewOnly, writes("one"));
  EXPECT_THROW(publish_set(lock, set, PublishMode::kReplace, fails), std::runtime_error);
  EXPECT_EQ(tmp.read("SALES/vrx.dbf"), "one");
  EXPECT_EQ(names_in(tmp.path()), (std::vector<std::string>{".SALES.lock", "SALES"}));
}

TEST(Publish, ARunnerKeepsItsFilesAndOldVersionsGoOnceNobodyHoldsThem) {
  test::TempDir tmp;
  const std::string set = tmp.at("SALES");
  auto lock = PublishLock::acquire(set);
  publish_set(lock, set, PublishMode::kNewOnly, writes("one"));
  auto runner = runner_holds(set + "/vrx.dbf");
  EXPECT_TRUE(set_in_use(set));

  publish_set(lock, set, PublishMode::kReplace, writes("two"));
  EXPECT_EQ(tmp.read("SALES/vrx.dbf"), "two");
  EXPECT_EQ(runner->read(0, 3), "one");  // the runner reads on in its own version
  EXPECT_EQ(kept_versions(set), (std::vector<std::string>{tmp.at(".SALES.v1")}));
  EXPECT_EQ(tmp.read(".SALES.v1/vrx.dbf"), "one");

  // v1 is still held, so it stays beside the new previous version v2.
  publish_set(lock, set, PublishMode::kReplace, writes("three"));
  EXPECT_EQ(kept_versions(set).size(), 2u);
  runner.reset();
  // Nobody holds v1 or v2 now: only the previous version stays.
  publish_set(lock, set, PublishMode::kReplace, writes("four"));
  EXPECT_EQ(kept_versions(set), (std::vector<std::string>{tmp.at(".SALES.v3")}));
  EXPECT_EQ(tmp.read(".SALES.v3/vrx.dbf"), "three");
  EXPECT_EQ(tmp.read("SALES/vrx.dbf"), "four");
}

TEST(Publish, ANewVersionKeepsThePermissionsOfTheOld) {
  test::TempDir tmp;
  const std::string set = tmp.at("SALES");
  auto lock = PublishLock::acquire(set);
  publish_set(lock, set, PublishMode::kNewOnly, writes("one"));
  ::chmod(set.c_str(), 0750);
  ::chmod((set + "/vrx.dbf").c_str(), 0640);
  publish_set(lock, set, PublishMode::kReplace, writes("two"));
  struct stat d, f;
  ASSERT_EQ(::stat(set.c_str(), &d), 0);
  ASSERT_EQ(::stat((set + "/vrx.dbf").c_str(), &f), 0);
  EXPECT_EQ(d.st_mode & 07777, 0750u);
  EXPECT_EQ(f.st_mode & 07777, 0640u);
}

TEST(Publish, ASecondPublisherIsRefusedWithTheHoldersProcess) {
  test::TempDir tmp;
  const std::string set = tmp.at("SALES");
  {
    auto lock = PublishLock::acquire(set);
    try {
      PublishLock::acquire(set + "/");  // the same set, named another way
      FAIL() << "a second lock was granted";
    } catch (const PublishRefused& e) {
      EXPECT_NE(std::string(e.what()).find("process " + std::to_string(::getpid())),
                std::string::npos)
          << e.what();
    }
  }
  EXPECT_NO_THROW(PublishLock::acquire(set));  // free again once released
}

TEST(Publish, RollbackSwapsThePreviousVersionBackAndAgain) {
  test::TempDir tmp;
  const std::string set = tmp.at("SALES");
  auto lock = PublishLock::acquire(set);
  publish_set(lock, set, PublishMode::kNewOnly, writes("one"));
  EXPECT_THROW(rollback_set(lock, set), PublishRefused);
  publish_set(lock, set, PublishMode::kReplace, writes("two"));
  rollback_set(lock, set);
  EXPECT_EQ(tmp.read("SALES/vrx.dbf"), "one");
  rollback_set(lock, set);
  EXPECT_EQ(tmp.read("SALES/vrx.dbf"), "two");
}

TEST(Publish, ALockFileThatIsASymlinkIsRefusedAndItsTargetKept) {
  test::TempDir tmp;
  write_file(tmp.at("precious"), "keep me");
  fs::create_symlink(tmp.at("precious"), tmp.at(".SALES.lock"));
  EXPECT_THROW(PublishLock::acquire(tmp.at("SALES")), PublishFailed);
  EXPECT_EQ(tmp.read("precious"), "keep me");
}

TEST(Publish, TheLockGuardsOnlyItsOwnSet) {
  test::TempDir tmp;
  auto lock = PublishLock::acquire(tmp.at("SALES"));
  EXPECT_THROW(publish_set(lock, tmp.at("OTHER"), PublishMode::kNewOnly, writes("x")),
               PublishFailed);
  EXPECT_FALSE(tmp.exists("OTHER"));
}

}  // namespace
}  // namespace qv
