// The hand-off: batch texts byte for byte, the batch directory, and the
// order of RESETSTUFF and CHGTOLOCAL.
#include "runner/handoff.h"

#include <gtest/gtest.h>
#include <signal.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "formats/memvar.h"
#include "platform/keys.h"
#include "runtime/files.h"
#include "support/session.h"

namespace qv {
namespace {

TEST(BatchTexts, AreExactlyTheFourKinds) {
  EXPECT_EQ(no_set_batch("sales"),
            "echo off\r\ncls\r\necho There is no SALES menu set defined...\r\ncd \\\r\n");
  EXPECT_EQ(leave_batch("DEFAULT"),
            "echo off\r\ncls\r\necho Type MENU to redisplay the menus...\r\ncd \\\r\n");
  EXPECT_EQ(leave_batch("SALES"),
            "echo off\r\ncls\r\necho Type MENU SALES to redisplay the menus...\r\ncd \\\r\n");
  // The whole name is compared with DEFAULT, not just its beginning: DEFAULT1 is still named after
  // MENU.
  EXPECT_EQ(leave_batch("DEFAULT1"),
            "echo off\r\ncls\r\necho Type MENU DEFAULT1 to redisplay the menus...\r\ncd \\\r\n");
  // Blanks at both ends go and those between the arguments stay. The blank after choice2 is there
  // even with no arguments, and no CR LF follows.
  EXPECT_EQ(args_batch("   "), "choice2 ");
  EXPECT_EQ(args_batch("  D: /q  "), "choice2 D: /q");
}

class HandoffTest : public ::testing::Test {
 protected:
  // The session starts in menus/sales under the temporary directory, and drive D is its
  // subdirectory d.
  HandoffTest() : f("menus/sales", {{'D', "d"}}) {}
  Session& s() { return *f.session; }
  test::SessionFixture f;
};

TEST_F(HandoffTest, FilesHoldTheTextAndOneEndByte) {
  write_handoff(s(), "choice1.bat", "");
  EXPECT_EQ(f.tmp.read("menus/sales/choice1.bat"), "\x1a");
  write_handoff(s(), "CHOICE1.BAT", "dir\r\ncd \\");
  EXPECT_EQ(f.tmp.read("menus/sales/choice1.bat"), "dir\r\ncd \\\x1a");
}

#ifndef _WIN32
// (A file size limit to make the write fail is a POSIX resource limit.)
TEST_F(HandoffTest, AWriteThatFailsLeavesNoStaleFile) {
  f.tmp.write("menus/sales/choice1.bat", "old command\x1a");
  // Limit file sizes so the new text cannot be written in full.
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 16;
  setrlimit(RLIMIT_FSIZE, &small);
  const bool written = memowrit(*f.fs, "choice1.bat", std::string(100, 'x'));
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(written);
  EXPECT_FALSE(f.tmp.exists("menus/sales/choice1.bat"));
}
#endif

TEST_F(HandoffTest, OutsideLanModeTheFilesGoToTheParent) {
  CHGTOLOCAL(s(), "..");
  EXPECT_EQ(f.fs->host_cwd(), f.tmp.at("menus"));
  CHGTOLOCAL(s(), "");
  EXPECT_EQ(f.fs->host_cwd(), f.tmp.at("menus"));
}

TEST_F(HandoffTest, LanModeUsesTheBatchDirectoryOnTheBatchDrive) {
  struct Case {
    std::string drive;
    std::optional<std::string> dir;
    char expected_drive;
    std::string expected_host;
  };
  const std::vector<Case> cases = {
      {"D", std::nullopt, 'D', "d/vrx"},  // default \vrx, created
      {"  d:", "", 'D', "d/vrx"},         // empty counts as none
      {"", std::nullopt, 'C', "vrx"},     // no drive: the current one
      {"Q", std::nullopt, 'C', "vrx"},    // a drive that is not mapped changes nothing
      {"D", "\\batch", 'D', "d/batch"},
  };
  for (const Case& c : cases) {
    // Each case has its own session, because CHGTOLOCAL moves the current drive and directory and
    // may create \vrx.
    test::SessionFixture g("menus/sales", {{'D', "d"}});
    g.pub.XLAN_ENV = true;
    g.pub.XBATCHDRIV = c.drive;
    g.pub.XBATCHDIR = c.dir;
    EXPECT_TRUE(CHGTOLOCAL(*g.session, "..")) << c.drive;
    EXPECT_EQ(g.fs->current_drive(), c.expected_drive) << c.drive;
    EXPECT_EQ(g.fs->host_cwd(), g.tmp.at(c.expected_host)) << c.drive;
  }
}

TEST_F(HandoffTest, ABatchDirectoryThatCannotBeCreatedIsReported) {
  f.pub.XLAN_ENV = true;
  f.pub.XBATCHDRIV = "D";
  f.pub.XBATCHDIR = "\\no\\such ";
  // The key is queued first because the error message waits for one inside CHGTOLOCAL.
  f.platform.type("x");
  EXPECT_TRUE(CHGTOLOCAL(s(), ".."));  // any key but Esc: the hand-off goes on
  const ScreenBuffer& b = f.rt->display.buffer();
  EXPECT_EQ(b.row_text(1).substr(0, 15), "Quorvane ERROR!");
  EXPECT_EQ(b.row_text(2).substr(0, 36), "Could not create directory \\no\\such ");
  EXPECT_EQ(b.row_text(3).substr(0, 13), "  on drive D ");
  EXPECT_EQ(b.row_text(4).substr(0, 27), "Press a key to continue... ");
  EXPECT_EQ(f.pub.DUMMY, Value::number('x'));
  EXPECT_EQ(f.rt->keyboard.lastkey(), 'x');
  // The files then go to the current directory of the batch drive.
  EXPECT_EQ(f.fs->current_drive(), 'D');
  EXPECT_EQ(f.fs->host_cwd(), f.tmp.at("d"));
}

TEST_F(HandoffTest, EscAtTheBatchDirectoryErrorIsTheCancel) {
  f.pub.XLAN_ENV = true;
  f.pub.XBATCHDRIV = "D";
  f.pub.XBATCHDIR = "\\no\\such";
  f.platform.key(key::kEsc);
  // Esc is stored in DUMMY like other keys, but the false result tells the caller to give up the
  // hand-off.
  EXPECT_FALSE(CHGTOLOCAL(s(), ".."));
  EXPECT_EQ(f.pub.DUMMY, Value::number(key::kEsc));
}

TEST_F(HandoffTest, SettingsAreSavedBeforeTheDefaultBatchDirectoryIsSet) {
  f.pub.XLAN_ENV = true;
  f.pub.XBATCHDRIV = "D";
  // RESETSTUFF must come first: CHGTOLOCAL fills in an unset XBATCHDIR, and saving after it would
  // turn the default into a stored setting.
  RESETSTUFF(s(), kRunMode);
  CHGTOLOCAL(s(), "..");
  EXPECT_EQ(f.pub.XBATCHDIR, "\\vrx");
  const auto saved = memvar::decode(f.tmp.read("menus/sales/settings.dat"));
  ASSERT_EQ(saved.records.size(), 29u);
  EXPECT_EQ(saved.records[1].name, "XBATCHDIR");
  // An unset directory is stored as logical false, which keeps it apart from one given as text.
  EXPECT_EQ(saved.records[1].type, memvar::Type::kLogical);
  EXPECT_FALSE(saved.records[1].logical);
}

TEST_F(HandoffTest, ResetstuffShowsTheWaitNoticeAndLeavesBrightWhite) {
  f.pub.MMSTDCLR = 78;
  RESETSTUFF(s(), kRunMode);
  // b refers to the live buffer, so the last check sees what the second RESETSTUFF draws: row 11
  // in edit mode, row 12 in run mode.
  const ScreenBuffer& b = f.rt->display.buffer();
  EXPECT_EQ(b.text_utf8(12, 31, 17), "...please wait...");
  EXPECT_EQ(b.attr(12, 31), 78);
  EXPECT_EQ(f.rt->display.standard(), 15);
  EXPECT_TRUE(f.rt->display.cursor_on());
  RESETSTUFF(s(), kEditMode);
  EXPECT_EQ(b.text_utf8(11, 31, 17), "...please wait...");
}

TEST_F(HandoffTest, NetworkRunModeKeepsTheOldSettings) {
  f.tmp.write("menus/sales/settings.dat", "old\x1a");
  f.pub.NETWORKRUN = true;
  RESETSTUFF(s(), kRunMode);
  EXPECT_EQ(f.tmp.read("menus/sales/settings.dat"), "old\x1a");
}

}  // namespace
}  // namespace qv
