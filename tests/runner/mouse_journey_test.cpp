// The mouse standing in for the keyboard in whole runs: motion moves the
// highlight at the feed rate, the left button picks, the right one goes back.
#include <gtest/gtest.h>

#include "platform/keys.h"
#include "runner/handoff.h"
#include "support/runner_rig.h"

namespace qv {
namespace {

MenuSetDescription mouse_set() {
  MenuSetDescription spec;
  for (int i = 1; i <= 5; ++i)
    spec.items.push_back(
        test::command_item(1, i, "Item " + std::to_string(i), "run" + std::to_string(i)));
  spec.items.push_back(test::submenu_item(1, 6, "More", 2));
  spec.items.push_back(test::command_item(2, 1, "Inner", "inner"));
  spec.titles = {test::menu_title(1, "Main"), test::menu_title(2, "More")};
  return spec;
}

MouseEvent left_press() {
  MouseEvent e;
  e.left = true;
  return e;
}

MouseEvent right_press() {
  MouseEvent e;
  e.right = true;
  return e;
}

TEST(MouseJourney, EveryThirdMotionEventMovesTheHighlightOneItem) {
  struct Case {
    std::vector<std::pair<int, int>> moves;  // (dx, dy) of each motion event
    std::string choice1;
  };
  // The first translated motion, when mainly vertical, gives no key.
  const std::vector<Case> cases = {
      {{{0, 8}, {0, 8}}, "run1\x1a"},
      {{{0, 8}, {0, 8}, {0, 8}}, "run1\x1a"},
      {{{0, 8}, {0, 8}, {0, 8}, {0, 8}, {0, 8}, {0, 8}}, "run2\x1a"},
      {{{0, 8}, {0, 8}, {0, 8}, {0, 2}, {0, 2}, {0, 40}, {0, 8}, {0, 8}},
       "run2\x1a"},  // one key however far
      {std::vector<std::pair<int, int>>(9, {0, 8}), "run3\x1a"},
      {std::vector<std::pair<int, int>>(12, {0, 8}), "run4\x1a"},
      // Up at the first item: no wrapping with a mouse.
      {std::vector<std::pair<int, int>>(6, {0, -8}), "run1\x1a"},
      // Sideways motion gives no key in this mode but counts, and uses up the
      // motion read with it, that of the skipped events included (|dx| =
      // |dy| is sideways); a first translated motion that is sideways holds
      // nothing back.
      {{{0, 8}, {0, 8}, {40, 8}, {0, 8}, {0, 8}, {0, 8}}, "run2\x1a"},
      {{{0, 8}, {0, 8}, {24, 8}}, "run1\x1a"},
      {{{0, 8}, {0, 8}, {24, 8}, {0, 8}, {0, 8}, {23, 8}}, "run2\x1a"},
      {{{0, 8}, {0, 8}, {0, 8}, {0, 8}, {0, 8}, {0, 8}, {0, -8}, {0, -8}, {0, -8}}, "run1\x1a"},
  };
  for (const Case& c : cases) {
    test::RunnerRig r;
    r.build(mouse_set());
    r.platform().set_mouse(true);
    uint64_t at = 10;
    for (auto [dx, dy] : c.moves) r.platform().move_at(at++, dx, dy);
    r.platform().mouse_at(100, left_press());
    ASSERT_EQ(r.run({"sales"}), 0);
    EXPECT_EQ(r.start_file("choice1.bat"), c.choice1) << c.moves.size() << " moves";
    EXPECT_EQ(r.pub().FEEDRATE, 2);
    EXPECT_FALSE(r.platform().mouse_events_enabled());
  }
}

TEST(MouseJourney, TheRightButtonGoesBackAndLeavesAtTheTop) {
  test::RunnerRig r;
  r.build(mouse_set());
  r.platform().set_mouse(true);
  // Five Downs (the first translated motion is held back).
  for (uint64_t at = 10; at < 28; ++at) r.platform().move_at(at, 0, 8);
  r.platform().mouse_at(30, left_press());  // More
  r.snapshot_at(40);
  r.platform().mouse_at(40, right_press());  // back to Main, More highlighted
  r.snapshot_at(50);
  r.platform().mouse_at(50, right_press());  // leave
  ASSERT_EQ(r.run({"sales"}), 0);
  EXPECT_EQ(test::row_in_attr(r.shot(40), 62), "More");
  EXPECT_EQ(test::row_in_attr(r.shot(50), 62), "Main");
  EXPECT_EQ(test::row_in_attr(r.shot(50), 224), "More");
  EXPECT_EQ(r.start_file("choice1.bat"), leave_batch("SALES") + "\x1a");
}

TEST(MouseJourney, TheButtonsOpenAndLeaveATextAndMotionScrollsIt) {
  MenuSetDescription spec;
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "Line " + std::to_string(i) + "\r\n";
  spec.items = {test::text_item(1, 1, "Guide", text, 30, 30)};
  spec.titles = {test::menu_title(1, "Main")};
  test::RunnerRig r;
  r.build(spec);
  r.platform().set_mouse(true);
  r.platform().mouse_at(10, left_press());
  for (uint64_t at = 20; at < 26; ++at) r.platform().move_at(at, 0, 8);  // one Down
  r.snapshot_at(30);
  r.platform().mouse_at(30, right_press());
  r.snapshot_at(40);
  r.platform().mouse_at(40, right_press());
  ASSERT_EQ(r.run({"sales"}), 0);
  EXPECT_EQ(r.shot(30).text_utf8(5, 20, 7), "Line 2 ");
  EXPECT_EQ(r.shot(30).text_utf8(20, 20, 40), "<PgUp/PgDn to scroll, Esc when finished>");
  EXPECT_FALSE(test::shows(r.shot(40), "Esc when finished"));
  EXPECT_EQ(r.start_file("choice1.bat"), leave_batch("SALES") + "\x1a");
}

TEST(MouseJourney, MouseAndKeysMixInOneTypeAhead) {
  test::RunnerRig r;
  r.build(mouse_set());
  r.platform().set_mouse(true);
  r.platform().key_at(10, key::kDown);
  for (uint64_t at = 20; at < 26; ++at) r.platform().move_at(at, 0, 8);  // one Down
  r.platform().key_at(30, key::kDown);
  r.platform().key_at(40, key::kEnter);
  ASSERT_EQ(r.run({"sales"}), 0);
  EXPECT_EQ(r.start_file("choice1.bat"), std::string("run4\x1a"));
}

// Typed keys and mouse events of one read reach the type-ahead in the order
// they arrived: text typed before a click is in the field when the click's
// Enter ends the entry.
TEST(MouseJourney, KeysAndClicksOfOneReadKeepTheirOrder) {
  MenuSetDescription spec;
  ItemRecord echo = test::command_item(1, 1, "Echo", "echo hello %1");
  echo.ARGPROMPT = "Words to echo";
  echo.LASTARGS = "D:";
  spec.items = {echo};
  spec.titles = {test::menu_title(1, "Main")};
  struct Case {
    bool click_first;
    std::string args;  // handed off and remembered
  };
  for (const Case& c : {Case{false, "hello"}, Case{true, "D:"}}) {
    test::RunnerRig r;
    r.build(spec);
    r.platform().set_mouse(true);
    r.platform().key_at(10, key::kEnter);  // to the argument entry
    if (c.click_first) r.platform().mouse_at(20, left_press());
    r.platform().type_at(20, "hello");
    if (!c.click_first) r.platform().mouse_at(20, left_press());
    ASSERT_EQ(r.run({"sales"}), 0);
    EXPECT_EQ(r.start_file("choice1.bat"), "choice2 " + c.args + "\x1a");
    EXPECT_EQ(r.item(1, 1)->LASTARGS.substr(0, 6), c.args + std::string(6 - c.args.size(), ' '));
  }
}

TEST(MouseJourney, WithoutAMouseNothingIsTranslated) {
  test::RunnerRig r;
  r.build(mouse_set());
  for (uint64_t at = 10; at < 16; ++at) r.platform().move_at(at, 0, 8);
  r.platform().mouse_at(20, left_press());
  r.platform().key_at(30, key::kUp);  // wraps to the last item without a mouse
  r.platform().key_at(40, key::kUp);
  r.platform().key_at(50, key::kEnter);
  ASSERT_EQ(r.run({"sales"}), 0);
  EXPECT_EQ(r.start_file("choice1.bat"), std::string("run5\x1a"));
}

}  // namespace
}  // namespace qv
