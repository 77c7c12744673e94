// The host's directory steps: the publish lock naming its holder, and how a
// command's first word is looked up on this host.
#include "platform/host_dirs.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace qv {
namespace {

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

TEST(LockFile, ASecondTakerIsToldWhoHoldsItUntilItIsGiven) {
  test::TempDir tmp;
  const std::string path = tmp.at(".SALES.lock");
  {
    LockTaken first = LockFile::take(path, {});
    ASSERT_EQ(first.outcome, LockTaken::Outcome::kTaken);
    const LockTaken second = LockFile::take(path, {});
    EXPECT_EQ(second.outcome, LockTaken::Outcome::kHeld);
    EXPECT_EQ(second.holder.rfind("process " + std::to_string(process_id()), 0), 0u)
        << second.holder;
    EXPECT_FALSE(second.lock.has_value());
  }
  EXPECT_EQ(LockFile::take(path, {}).outcome, LockTaken::Outcome::kTaken);
  EXPECT_EQ(LockFile::take(tmp.mkdir("dir"), {}).outcome, LockTaken::Outcome::kNotPlain);
}

TEST(HostCommands, AProgramIsFoundAsTheHostFindsIt) {
  test::TempDir tmp;
  tmp.write("tool.exe", "");
  tmp.write("job.bat", "");
  // Windows finds a program without its ending; POSIX wants the execute bit,
  // which a file written here does not have.
  EXPECT_EQ(runnable_file(tmp.at("tool")), kWindows);
  EXPECT_EQ(runnable_file(tmp.at("job")), kWindows);
  EXPECT_FALSE(runnable_file(tmp.at("none")));
  EXPECT_FALSE(runnable_file(tmp.path()));  // a directory
  EXPECT_EQ(interpreter_builtin("dir"), kWindows);
  EXPECT_FALSE(interpreter_builtin("notepad"));
  EXPECT_TRUE(command_is_path("bin/tool"));
  EXPECT_EQ(command_is_path("C:tool"), kWindows);
  EXPECT_EQ(command_is_path("bin\\tool"), kWindows);
  EXPECT_FALSE(command_is_path("tool"));
}

}  // namespace
}  // namespace qv
