// Whole-file replacement on the host: all of the new content or the old,
// with the access asked for, and no new file left beside the target.
#include "platform/host_file.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace qv {
namespace {

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> out;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return out;
  while (const dirent* e = ::readdir(d))
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.push_back(e->d_name);
  ::closedir(d);
  return out;
}

unsigned mode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0;
}

TEST(WriteReplacing, LeavesAllOfTheNewContentWithTheModeAskedFor) {
  struct Case {
    const char* before;  // nullptr: no file yet
    unsigned mode;
  };
  for (const Case c : {Case{nullptr, 0600}, Case{"old", 0600}, Case{"older and longer", 0644}}) {
    SCOPED_TRACE(c.before ? c.before : "new");
    test::TempDir tmp;
    if (c.before) tmp.write("state.dat", c.before);
    EXPECT_EQ(write_replacing(tmp.at("state.dat"), "new", c.mode), WriteResult::kWritten);
    EXPECT_EQ(tmp.read("state.dat"), "new");
    EXPECT_EQ(mode_of(tmp.at("state.dat")), c.mode);
    EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"state.dat"});
  }
}

// A target that cannot be replaced (here a directory) stays as it was, the
// new file beside it is gone, and errno tells why.
TEST(WriteReplacing, AFailedRenameLeavesNothingBehind) {
  test::TempDir tmp;
  tmp.mkdir("state.dat");
  tmp.write("state.dat/inside", "kept");
  errno = 0;
  EXPECT_EQ(write_replacing(tmp.at("state.dat"), "new", 0600), WriteResult::kFailed);
  EXPECT_NE(errno, 0);
  EXPECT_EQ(tmp.read("state.dat/inside"), "kept");
  EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"state.dat"});
}

TEST(WriteReplacing, ADirectoryThatIsNotThereCreatesNothing) {
  test::TempDir tmp;
  EXPECT_EQ(write_replacing(tmp.at("gone/state.dat"), "new", 0600), WriteResult::kCannotCreate);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_TRUE(names_in(tmp.path()).empty());
}

TEST(ReplaceFile, KeepsTheModeOfTheFileItReplaces) {
  test::TempDir tmp;
  tmp.write("settings.dat", "old");
  ASSERT_EQ(::chmod(tmp.at("settings.dat").c_str(), 0640), 0);
  EXPECT_EQ(replace_file(tmp.at("settings.dat"), "new", false), WriteResult::kWritten);
  EXPECT_EQ(tmp.read("settings.dat"), "new");
  EXPECT_EQ(mode_of(tmp.at("settings.dat")), 0640u);
}

TEST(WriteAll, WritesEveryByteThroughAPipe) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string bytes(30000, 'x');  // fits the pipe: nobody reads it until the end
  ASSERT_TRUE(write_all(fds[1], bytes));
  ::close(fds[1]);
  std::string got;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
    got.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  EXPECT_EQ(got, bytes);
}

TEST(WriteAll, SaysWhenTheDescriptorTakesNoMore) {
  EXPECT_FALSE(write_all(-1, "x"));
  EXPECT_TRUE(write_all(-1, ""));
}

}  // namespace
}  // namespace qv
