// LAN batch mode in whole runs: the hand-off files go to a batch directory
// of the workstation's choosing, created when missing; when it cannot be
// created the user is told, and Esc there cancels the hand-off.
#include <gtest/gtest.h>

#include "platform/keys.h"
#include "runner/handoff.h"
#include "support/runner_rig.h"

namespace qv {
namespace {

MenuSetDescription lan_set() {
  MenuSetDescription spec;
  ItemRecord backup = test::command_item(1, 2, "Backup", "backup %1");
  backup.ARGPROMPT = "Drive";
  spec.items = {test::command_item(1, 1, "Calendar", "cal"), backup};
  spec.titles = {test::menu_title(1, "Main")};
  return spec;
}

// A set in the start directory on drive C, and a drive D beside it.
struct LanRig {
  LanRig() : r("sales", "start", {{'D', "d"}}) { r.build(lan_set()); }
  void lan_settings(const std::string& drive, std::optional<std::string> dir) {
    std::vector<memvar::Record> s = {test::flag_setting("XLAN_ENV", true),
                                     test::text_setting("XBATCHDRIV", drive)};
    if (dir) s.push_back(test::text_setting("XBATCHDIR", *dir));
    r.write_settings(s);
  }
  std::optional<std::string> file(const std::string& rel) {
    if (!r.f.tmp.exists(rel)) return std::nullopt;
    return r.f.tmp.read(rel);
  }
  test::RunnerRig r;
};

class LanBatch : public ::testing::Test, public LanRig {};

TEST_F(LanBatch, TheFilesGoToTheBatchDirectoryWhichIsCreated) {
  struct Case {
    std::string drive;
    std::optional<std::string> dir;
    std::string host_dir;  // below the drives' temporary directory
  };
  const std::vector<Case> cases = {
      {"D", std::nullopt, "d/vrx"},
      {"d:", "", "d/vrx"},
      {"", std::nullopt, "vrx"},  // the current drive, C
      {"D", "batch", "d/batch"},  // relative to the drive's current directory
  };
  for (const Case& c : cases) {
    LanRig t;
    t.lan_settings(c.drive, c.dir);
    t.r.platform().key(key::kDown);
    t.r.platform().key(key::kEnter);
    t.r.platform().type("A:");
    t.r.platform().key(key::kEnter);
    ASSERT_EQ(t.r.run({"sales"}), 0) << c.drive;
    EXPECT_EQ(t.file(c.host_dir + "/choice1.bat"), std::string("choice2 A:\x1a")) << c.drive;
    EXPECT_EQ(t.file(c.host_dir + "/choice2.bat"), std::string("backup %1\x1a")) << c.drive;
    EXPECT_FALSE(t.r.start_file("choice1.bat").has_value());
    // The settings were saved in the set directory, before the default
    // directory was filled in.
    const auto saved = t.r.settings();
    EXPECT_EQ(saved.at("XBATCHDIR").type,
              c.dir ? memvar::Type::kCharacter : memvar::Type::kLogical);
    EXPECT_EQ(saved.at("XLAN_ENV").logical, true);
  }
}

TEST_F(LanBatch, ADirectoryThatCannotBeCreatedIsReportedAndTheHandOffGoesOn) {
  lan_settings("D", "\\no\\such ");
  r.platform().key(key::kEnter);
  r.snapshot_at(10);
  r.platform().key_at(10, 'x');
  ASSERT_EQ(r.run({"sales"}), 0);
  const ScreenBuffer& b = r.shot(10);
  const int row = test::row_with(b, "Quorvane ERROR!");
  ASSERT_GT(row, 0);
  EXPECT_EQ(b.text_utf8(row, 0, 16), "Quorvane ERROR! ");
  EXPECT_EQ(b.text_utf8(row + 1, 0, 36), "Could not create directory \\no\\such ");
  EXPECT_EQ(b.text_utf8(row + 2, 0, 13), "  on drive D ");
  EXPECT_EQ(b.text_utf8(row + 3, 0, 27), "Press a key to continue... ");
  EXPECT_TRUE(test::shows(b, "...please wait..."));
  // The files went to the current directory of the batch drive.
  EXPECT_EQ(file("d/choice1.bat"), std::string("cal\x1a"));
  EXPECT_FALSE(r.start_file("choice1.bat").has_value());
  EXPECT_EQ(r.pub().DUMMY, Value::number('x'));
}

TEST_F(LanBatch, EscAtTheErrorCancelsTheHandOffAndTheMenusGoOn) {
  lan_settings("D", "\\no\\such");
  r.platform().set_mouse(true);
  r.platform().key(key::kEnter);
  r.platform().key_at(10, key::kEsc);
  r.snapshot_at(20);
  // The mouse translator is on again: the right button gives Esc, which
  // leaves; at the error again any other key lets the farewell through.
  MouseEvent right;
  right.right = true;
  r.platform().mouse_at(20, right);
  r.platform().key_at(30, key::kEnter);
  ASSERT_EQ(r.run({"sales"}), 0);
  const ScreenBuffer& menu = r.shot(20);
  EXPECT_EQ(test::row_in_attr(menu, 62), "Main");
  EXPECT_EQ(test::row_in_attr(menu, 224), "Calendar");
  EXPECT_FALSE(test::shows(menu, "Quorvane ERROR!"));
  // Nothing of the cancelled command was written anywhere.
  EXPECT_EQ(file("d/choice1.bat"), leave_batch("SALES") + "\x1a");
  EXPECT_FALSE(file("d/choice2.bat").has_value());
  EXPECT_FALSE(r.start_file("choice1.bat").has_value());
  // The set directory was current again for the second save.
  EXPECT_FALSE(file("d/settings.dat").has_value());
  EXPECT_FALSE(r.start_file("settings.dat").has_value());
  EXPECT_TRUE(r.set_file("settings.dat").has_value());
}

TEST_F(LanBatch, EscAtTheErrorAfterTheArgumentsRemembersThemButRunsNothing) {
  lan_settings("D", "\\no\\such");
  r.platform().key(key::kDown);
  r.platform().key(key::kEnter);
  r.platform().type("A:");
  r.platform().key(key::kEnter);
  r.platform().key_at(10, key::kEsc);
  r.platform().key_at(20, key::kUp);
  r.platform().key_at(20, key::kEnter);
  r.platform().key_at(30, ' ');
  ASSERT_EQ(r.run({"sales"}), 0);
  EXPECT_EQ(file("d/choice1.bat"), std::string("cal\x1a"));
  EXPECT_FALSE(file("d/choice2.bat").has_value());
  // The arguments were remembered before the hand-off began, and are
  // offered again next time.
  EXPECT_EQ(r.item(1, 2)->LASTARGS, "A:" + std::string(98, ' '));
}

}  // namespace
}  // namespace qv
