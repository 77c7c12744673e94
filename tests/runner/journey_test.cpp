// Whole journeys through the runner: start, pick, hand off.
#include <gtest/gtest.h>

#include "platform/keys.h"
#include "runner/handoff.h"
#include "support/runner_rig.h"

namespace qv {
namespace {

MenuSetDescription two_level_set() {
  MenuSetDescription spec;
  spec.items = {test::command_item(1, 1, "Calendar", "cal", "Shows the calendar"),
                test::submenu_item(1, 2, "Tools", 2, "More tools"),
                test::command_item(2, 1, "Who", "who")};
  spec.titles = {test::menu_title(1, "Main"), test::menu_title(2, "Tools")};
  return spec;
}

TEST(Journey, EnterOnACommandHandsItToTheDriver) {
  test::RunnerRig r;
  r.build(two_level_set());
  r.platform().key(key::kEnter);
  EXPECT_EQ(r.run({"sales"}), 0);
  EXPECT_EQ(r.start_file("choice1.bat"), std::string("cal\x1a"));
  EXPECT_EQ(r.start_file("choice2.bat"), std::nullopt);
  EXPECT_TRUE(r.set_file("settings.dat").has_value());
}

TEST(Journey, EscAtTheTopMenuLeavesWithTheFarewell) {
  test::RunnerRig r;
  r.build(two_level_set());
  r.platform().key(key::kEsc);
  EXPECT_EQ(r.run({"sales"}), 0);
  EXPECT_EQ(r.start_file("choice1.bat"), leave_batch("SALES") + "\x1a");
}

}  // namespace
}  // namespace qv
