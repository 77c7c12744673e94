// vrxset build --replace and rollback against a runner that shows the set:
// the runner reads on in its version, the next start shows the new one; the
// old settings stay without [settings]; a second publisher is refused.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "runner/initialize.h"
#include "sets/publish.h"
#include "store/menu_store.h"
#include "store/settings.h"
#include "support/session.h"

namespace qv {
namespace {

// Runs the real command-line tool in a child process and checks its exit status, its messages and
// what a session in this process then reads from the same set. Tests write TOML from menu_toml()
// into the fixture's temporary directory through file(), pass the quoted path to vrxset() and read
// the result back with shown_item(). The session in f plays the runner: INITIALIZE opens the set,
// and f.restart() with another INITIALIZE is the next start. A ToolRun keeps status -1 when the
// command could not be started or did not exit normally.
struct ToolRun {
  int status = -1;
  std::string output;
};

// The shell gets args as they stand, so callers must quote their paths; 2>&1 puts error messages
// into the same output.
ToolRun vrxset(const std::string& args) {
  ToolRun r;
  FILE* p = ::popen(("'" QV_VRXSET_BINARY "' " + args + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[512];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
  // The pipe is read to its end before this: closing it earlier could lose output or end the tool
  // with a broken pipe.
  const int status = ::pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Nothing is escaped, so the texts must hold no quote or backslash. With settings false the table
// is missing altogether and help is ignored, which is not the same input as an empty help_text.
std::string menu_toml(const std::string& title, const std::string& item, bool settings,
                      const std::string& help = "") {
  std::string s = "[set]\n";
  if (settings) s += "[settings]\nhelp_text = \"" + help + "\"\n";
  return s + "[[menu]]\nnumber = 1\ntitle = \"" + title + "\"\n[[menu.item]]\ntext = \"" + item +
         "\"\nkind = \"command\"\ncommand = \"true\"\n";
}

std::string shown_item(Runtime& rt) {
  seek_item(rt, 1, 1);
  std::string name = current_item(rt).NAME;
  // For an all-blank name find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is
  // empty.
  return name.substr(0, name.find_last_not_of(' ') + 1);
}

class VrxsetPublish : public ::testing::Test {
 protected:
  std::string set() { return f.tmp.at("SALES"); }
  // The returned path is in single quotes for the command line; messages carry it without them, so
  // compare those with f.tmp.at(name).
  std::string file(const std::string& name, const std::string& text) {
    f.tmp.write(name, text);
    std::string quoted = "'";
    quoted.append(f.tmp.at(name)).append("'");
    return quoted;
  }
  test::SessionFixture f;
};

TEST_F(VrxsetPublish, ARunnerKeepsItsVersionAndTheNextStartShowsTheNewOne) {
  ASSERT_EQ(vrxset("build " + file("v1.toml", menu_toml("Old", "Old item", true, "One")) + " '" +
                   set() + "'")
                .status,
            0);
  ASSERT_TRUE(INITIALIZE(*f.session, "SALES", 0, {}));  // the runner shows the set
  EXPECT_EQ(shown_item(*f.rt), "Old item");

  const ToolRun replaced =
      vrxset("build --replace " + file("v2.toml", menu_toml("New", "New item", false)) + " '" +
             set() + "'");
  ASSERT_EQ(replaced.status, 0) << replaced.output;
  EXPECT_EQ(shown_item(*f.rt), "Old item");  // reads on in the files it has open
  // The first build's files lie in .SALES.v1, and the session still holds them although the set's
  // path now leads to the second build.
  EXPECT_TRUE(set_in_use(f.tmp.at(".SALES.v1")));

  f.restart();
  ASSERT_TRUE(INITIALIZE(*f.session, "SALES", 0, {}));
  EXPECT_EQ(shown_item(*f.rt), "New item");
  EXPECT_EQ(f.pub.XUSERHELP, "One");  // no [settings]: the old settings.dat stays

  f.restart();
  ASSERT_EQ(vrxset("rollback '" + set() + "'").status, 0);
  ASSERT_TRUE(INITIALIZE(*f.session, "SALES", 0, {}));
  EXPECT_EQ(shown_item(*f.rt), "Old item");
}

// A runner that still shows the old version saves its settings at its next
// hand-off; the path names the new version by then, whose settings stand.
TEST_F(VrxsetPublish, ARunnerOfTheOldVersionLeavesTheNewVersionsSettingsAlone) {
  ASSERT_EQ(vrxset("build " + file("v1.toml", menu_toml("Old", "Old item", true, "One")) + " '" +
                   set() + "'")
                .status,
            0);
  ASSERT_TRUE(INITIALIZE(*f.session, "SALES", 0, {}));
  ASSERT_EQ(vrxset("build --replace " + file("v2.toml", menu_toml("New", "New item", true, "Two")) +
                   " '" + set() + "'")
                .status,
            0);
  // The call succeeds, yet the new version must not change: had it written through the set's path,
  // XUSERHELP below would be "One".
  EXPECT_TRUE(SAVESETTIN(*f.session));  // the old runner's hand-off

  f.restart();
  ASSERT_TRUE(INITIALIZE(*f.session, "SALES", 0, {}));
  EXPECT_EQ(shown_item(*f.rt), "New item");
  EXPECT_EQ(f.pub.XUSERHELP, "Two");
}

TEST_F(VrxsetPublish, ASecondPublisherIsRefusedAndAnExistingSetNeedsReplace) {
  const std::string toml = file("v.toml", menu_toml("T", "I", false));
  ASSERT_EQ(vrxset("build " + toml + " '" + set() + "'").status, 0);
  const ToolRun again = vrxset("build " + toml + " '" + set() + "'");
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.output.find("exists; --replace publishes a new version of it"), std::string::npos)
      << again.output;
  {
    // This process holds the lock, so the refusal must name getpid(). The lock lives to the end of
    // the block and covers both the build and the rollback.
    auto lock = PublishLock::acquire(set());  // an editor saving the set
    const ToolRun busy = vrxset("build --replace " + toml + " '" + set() + "'");
    EXPECT_EQ(busy.status, 1);
    EXPECT_NE(busy.output.find("is being published by process " + std::to_string(::getpid())),
              std::string::npos)
        << busy.output;
    EXPECT_EQ(vrxset("rollback '" + set() + "'").status, 1);
  }
  // The same command succeeds once the block has ended, so the lock alone caused the refusal.
  EXPECT_EQ(vrxset("build --replace " + toml + " '" + set() + "'").status, 0);
}

// A rollback with nothing to roll back to is refused before the lock is
// taken: it leaves no lock file beside a set that does not exist.
TEST_F(VrxsetPublish, ARollbackOfNoSetLeavesNothingBehind) {
  const ToolRun r = vrxset("rollback '" + set() + "'");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("has no previous version"), std::string::npos) << r.output;
  EXPECT_FALSE(std::filesystem::exists(f.tmp.at(".SALES.lock")));
}

TEST_F(VrxsetPublish, ReplaceLeavesADirectoryThatIsNoSetAlone) {
  f.tmp.write("home/letter.txt", "Dear ...");
  const ToolRun r = vrxset("build --replace " + file("v.toml", menu_toml("T", "I", false)) + " '" +
                           f.tmp.at("home") + "'");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("is not a menu set (it has no vrx.dbf); it is left alone"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(f.tmp.read("home/letter.txt"), "Dear ...");
}

TEST_F(VrxsetPublish, BadInputWritesNothing) {
  const ToolRun bad =
      vrxset("build " + file("bad.toml", "[set]\n[[menu]]\nnumber = 1\n") + " '" + set() + "'");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.output, f.tmp.at("bad.toml") + ":2: [[menu]] without title\n");
  // No version begun, no lock file, no tables written beside the set.
  for (const auto& e : std::filesystem::directory_iterator(f.tmp.path()))
    EXPECT_NE(e.path().filename().string().rfind(".SALES", 0), 0u) << e.path();
  EXPECT_FALSE(std::filesystem::exists(set()));
}

// The problems of the file come before every refusal, and a set that is
// built leaves nothing beside it but its lock file.
TEST_F(VrxsetPublish, ProblemsComeFirstAndABuildLeavesNothingBeside) {
  const std::string bad = file("bad.toml", "[set]\n[[menu]]\nnumber = 1\n");
  const std::string problem = f.tmp.at("bad.toml") + ":2: [[menu]] without title\n";
  ASSERT_EQ(
      vrxset("build " + file("v.toml", menu_toml("T", "I", false)) + " '" + set() + "'").status, 0);
  EXPECT_EQ(vrxset("build " + bad + " '" + set() + "'").output, problem);
  {
    auto lock = PublishLock::acquire(set());
    EXPECT_EQ(vrxset("build --replace " + bad + " '" + set() + "'").output, problem);
  }
  EXPECT_EQ(vrxset("build --replace " + bad + " '" + f.tmp.mkdir("home") + "'").output, problem);
  std::vector<std::string> beside;
  for (const auto& e : std::filesystem::directory_iterator(f.tmp.path()))
    if (e.path().filename().string().rfind(".SALES", 0) == 0)
      beside.push_back(e.path().filename().string());
  EXPECT_EQ(beside, std::vector<std::string>{".SALES.lock"});
}

}  // namespace
}  // namespace qv
