// The demo set of examples/demo.toml in the runner: submenus three deep, an
// argument prompt with remembered arguments, the password item, per-menu
// colours, the user help text, and commands that end with pause.
#include <gtest/gtest.h>

#include "platform/host_file.h"
#include "platform/keys.h"
#include "support/runner_rig.h"
#include "support/toml_set.h"

namespace qv {
namespace {

std::string demo_toml() { return read_whole_file(QV_SOURCE_DIR "/examples/demo.toml").value(); }

TEST(DemoSet, ThreeMenusDownAnArgumentPromptOffersTheRememberedFile) {
  test::RunnerRig r("demo");
  test::build_toml_set(r.set_path(), demo_toml());
  // System information, Files and disks, Looking inside files, Count the lines.
  for (int k : {key::kDown, key::kEnter}) r.platform().key(k);
  r.platform().key_at(10, key::kEnd);
  r.platform().key_at(11, key::kEnter);
  r.platform().key_at(20, key::kEnd);
  r.platform().key_at(21, key::kEnter);
  r.platform().key_at(30, key::kEnter);
  r.platform().key_at(40, key::kEnter);  // the offered file as it stands
  for (uint64_t t : {5u, 15u, 25u, 35u}) r.snapshot_at(t);
  ASSERT_EQ(r.run({"demo", "x"}), 0);
  EXPECT_TRUE(test::shows(r.shot(5), "System information"));
  EXPECT_EQ(test::row_in_attr(r.shot(5), 240), "Who is logged in");  // the menu's own highlight
  EXPECT_TRUE(test::shows(r.shot(15), "Files and disks"));
  EXPECT_TRUE(test::shows(r.shot(25), "Looking inside files"));
  EXPECT_TRUE(test::shows(r.shot(35), "File to count:"));
  EXPECT_TRUE(test::shows(r.shot(35), "/etc/passwd"));
  EXPECT_TRUE(test::shows(r.shot(5), "Arrow keys move, Enter picks, Esc goes back"));
  EXPECT_EQ(r.start_file("choice2.bat"), std::string("wc -l %1\r\npause\r\n\x1a"));
  EXPECT_EQ(r.start_file("choice1.bat").value().rfind("choice2 /etc/passwd", 0), 0u);
}

TEST(DemoSet, AdministrationOpensWithThePasswordDemo) {
  test::RunnerRig r("demo");
  test::build_toml_set(r.set_path(), demo_toml());
  r.platform().key(key::kEnd);
  r.platform().key_at(10, key::kEnter);
  r.platform().type_at(20, "demo");
  r.platform().key_at(30, key::kEnter);
  r.platform().key_at(40, key::kEnter);  // Message of the day
  r.snapshot_at(35);
  ASSERT_EQ(r.run({"demo", "x"}), 0);
  EXPECT_TRUE(test::shows(r.shot(35), "Administration"));
  EXPECT_EQ(test::row_in_attr(r.shot(35), 240), "Message of the day");
  EXPECT_EQ(r.start_file("choice1.bat"), std::string("cat /etc/motd\r\npause\r\n\x1a"));
}

}  // namespace
}  // namespace qv
