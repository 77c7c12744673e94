// The user's own directories: where the batch files go without
// QUORVANE_BATCHDIR, and the checks that keep a batch directory private.
#include "platform/user_dirs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "support/temp_dir.h"

namespace qv {
namespace {

// Names both fallback places without creating them. With runtime_dir false the field keeps its
// default, and the search has to fall through to home.
UserEnv env_in(const test::TempDir& tmp, bool runtime_dir) {
  UserEnv e;
  e.uid = ::geteuid();
  e.home = tmp.at("home");
  if (runtime_dir) e.runtime_dir = tmp.at("run");
  return e;
}

TEST(UserDirs, TheBatchDirectoryIsTheStartDirectoryOnlyWhenItIsPrivate) {
  struct Case {
    mode_t start_mode;
    bool runtime_dir;
    std::string expected;  // below the test's folder
  };
  // Write bits decide, not read bits: 0755 is kept. A start directory others can write gives way
  // to the runtime directory if one is named, else to a place below home.
  const std::vector<Case> cases = {
      {0755, true, "start"},
      {0700, false, "start"},
      {0775, true, "run/quorvane"},  // the group can write it
      {0777, false, "home/.local/state/quorvane/batch"},
  };
  for (const Case& c : cases) {
    test::TempDir tmp;
    tmp.mkdir("start");
    tmp.mkdir("run");
    ::chmod(tmp.at("start").c_str(), c.start_mode);
    std::string error;
    const auto dir = default_batch_dir(tmp.at("start"), env_in(tmp, c.runtime_dir), &error);
    ASSERT_TRUE(dir) << error;
    EXPECT_EQ(*dir, tmp.at(c.expected));
    struct stat st;
    // The directory must exist on return, parents included: the test itself creates neither
    // run/quorvane nor home.
    ASSERT_EQ(::lstat(dir->c_str(), &st), 0);
    // The start directory keeps its own mode; a fallback must be exactly 0700.
    if (c.expected != "start") {
      EXPECT_EQ(st.st_mode & 07777, 0700u) << c.expected;
    }
  }
}

// A runtime directory that is missing, or another user's (as after `su`),
// is passed over for the one below the home directory.
TEST(UserDirs, ARuntimeDirectoryThatIsNotTheUsersOwnIsPassedOver) {
  struct Case {
    const char* what;
    std::function<void(const test::TempDir&)> make;
    bool needs_root;
  };
  const std::vector<Case> cases = {
      {"missing", [](const test::TempDir&) {}, false},
      {"another user's",
       [](const test::TempDir& t) {
         t.mkdir("run");
         ::chmod(t.at("run").c_str(), 0700);
         EXPECT_EQ(::chown(t.at("run").c_str(), 65534, 65534), 0);
       },
       true},
      {"open to others",
       [](const test::TempDir& t) {
         t.mkdir("run");
         ::chmod(t.at("run").c_str(), 0777);
       },
       false},
      {"a file", [](const test::TempDir& t) { t.write("run", "x"); }, false},
  };
  for (const Case& c : cases) {
    if (c.needs_root && ::geteuid() != 0) continue;
    test::TempDir tmp;
    tmp.mkdir("start");
    ::chmod(tmp.at("start").c_str(), 0777);
    c.make(tmp);
    std::string error;
    const auto dir = default_batch_dir(tmp.at("start"), env_in(tmp, true), &error);
    ASSERT_TRUE(dir) << c.what << ": " << error;
    EXPECT_EQ(*dir, tmp.at("home/.local/state/quorvane/batch")) << c.what;
    EXPECT_FALSE(tmp.exists("run/quorvane")) << c.what;
  }
}

TEST(UserDirs, APrivateDirectoryThatIsNotPrivateIsRefused) {
  struct Case {
    const char* what;
    std::function<void(const test::TempDir&)> make;
    const char* reason;
  };
  // chmod follows mkdir because the umask cuts the mode given to mkdir: under 022, 0777 would come
  // out as 0755.
  const std::vector<Case> cases = {
      {"open to others",
       [](const test::TempDir& t) {
         ::mkdir(t.at("run/quorvane").c_str(), 0777);
         ::chmod(t.at("run/quorvane").c_str(), 0777);
       },
       "others can write it"},
      {"a link",
       [](const test::TempDir& t) {
         // The target is a real directory, so only the link itself can be the reason for the
         // refusal.
         t.mkdir("elsewhere");
         std::filesystem::create_symlink(t.at("elsewhere"), t.at("run/quorvane"));
       },
       "symbolic link"},
      {"a file", [](const test::TempDir& t) { t.write("run/quorvane", "x"); }, "not a directory"},
  };
  for (const Case& c : cases) {
    test::TempDir tmp;
    tmp.mkdir("start");
    tmp.mkdir("run");
    ::chmod(tmp.at("start").c_str(), 0777);
    c.make(tmp);
    std::string error;
    // A bad quorvane entry ends the search with an error, although env_in also names a home.
    EXPECT_FALSE(default_batch_dir(tmp.at("start"), env_in(tmp, true), &error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

TEST(UserDirs, ABatchDirectoryOfAnotherUserIsUnsafe) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a directory away";
  test::TempDir tmp;
  tmp.mkdir("theirs");
  ASSERT_EQ(::chown(tmp.at("theirs").c_str(), 65534, 65534), 0);
  // The owner is compared with the uid passed in, and uid 0 gets no exemption.
  EXPECT_EQ(unsafe_dir_reason(tmp.at("theirs"), 0), "it belongs to another user");
  EXPECT_EQ(unsafe_dir_reason(tmp.at("theirs"), 1000), "it belongs to another user");
  EXPECT_EQ(unsafe_dir_reason(tmp.at("theirs"), 65534), std::nullopt);
}

}  // namespace
}  // namespace qv
