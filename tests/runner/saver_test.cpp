// The screen saver in whole runs: when it starts on the virtual clock, where
// its notice moves, the key that ends it, and the screen it gives back in
// every kind of wait.
#include <gtest/gtest.h>

#include <limits>

#include "platform/keys.h"
#include "runner/handoff.h"
#include "support/runner_rig.h"

namespace qv {
namespace {

constexpr uint64_t kFires = 5401;        // first tick past five idle minutes (5 x 1080)
constexpr uint64_t kNextPosition = 182;  // 10 seconds

MenuSetDescription saver_set() {
  MenuSetDescription spec;
  ItemRecord payroll = test::command_item(1, 2, "Payroll", "payroll");
  payroll.PASSWORD = "Secret    ";
  ItemRecord backup = test::command_item(1, 3, "Backup", "backup %1");
  backup.ARGPROMPT = "Drive to back up to";
  backup.LASTARGS = "D:";
  spec.items = {test::command_item(1, 1, "Calendar", "cal"), payroll, backup,
                test::text_item(1, 4, "Read me", "Some words\r\nto read", 30, 2),
                test::submenu_item(1, 5, "Empty", 2)};
  spec.titles = {test::menu_title(1, "Main"), test::menu_title(2, "Nothing")};
  return spec;
}

bool saver_shown(const ScreenBuffer& b) { return test::shows(b, "Screen Saver Activated"); }

// The screen of the saver: black but for the notice box at (top, left).
void expect_notice_at(const ScreenBuffer& b, int top, int left) {
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) {
      const bool in_box = r >= top && r <= top + 3 && c >= left && c <= left + 28;
      if (in_box) continue;
      ASSERT_EQ(b.at(r, c).ch, ' ') << r << "," << c;
      ASSERT_EQ(b.attr(r, c), 0) << r << "," << c;
    }
  EXPECT_EQ(b.text_utf8(top, left, 1), "╔");
  EXPECT_EQ(b.text_utf8(top, left + 28, 1), "╗");
  EXPECT_EQ(b.text_utf8(top + 3, left, 1), "╚");
  EXPECT_EQ(b.text_utf8(top + 3, left + 28, 1), "╝");
  EXPECT_EQ(b.attr(top, left), 63);
  EXPECT_EQ(b.text_utf8(top + 1, left + 1, 27), "  Screen Saver Activated   ");
  EXPECT_EQ(b.text_utf8(top + 2, left + 1, 27), " Press Enter key to resume ");
  EXPECT_EQ(b.attr(top + 1, left + 1), 63);  // the blank fill, in the frame colour
  EXPECT_EQ(b.attr(top + 2, left + 2), 63);  // the text, in MSTDCLR
}

TEST(Saver, StartsAfterTheIdleMinutesOnTheClock) {
  struct Case {
    double minutes;
    uint64_t first_tick;  // the first tick at which it runs; 0: never
  };
  for (const Case& c : {Case{5, kFires}, Case{1, 1081}, Case{0.5, 541}, Case{0, 0}}) {
    const uint64_t probe = c.first_tick ? c.first_tick : 200000;
    for (uint64_t esc_at : {probe, probe + 1}) {
      test::RunnerRig r;
      r.build(saver_set());
      r.write_settings({test::number_setting("XINACTMINS", c.minutes)});
      r.platform().key_at(esc_at, key::kEsc);
      r.platform().key_at(probe + 100, key::kEnter);
      ASSERT_EQ(r.run({"sales"}), 0);
      // An Esc while the saver is on only ends the saver; Enter then picks.
      const bool saver_ran = c.first_tick != 0 && esc_at > c.first_tick;
      EXPECT_EQ(r.start_file("choice1.bat"),
                saver_ran ? std::string("cal\x1a") : leave_batch("SALES") + "\x1a")
          << c.minutes << " minutes, Esc at " << esc_at;
      EXPECT_EQ(r.rt().keyboard.idle_timer().armed, c.minutes != 0);
    }
  }
}

TEST(Saver, ASettingOfNoWholeTickArmsNothingAndAHugeOneWaitsLongest) {
  struct Case {
    double minutes;
    std::optional<uint32_t> ticks;
  };
  const std::vector<Case> cases = {{0.0001, std::nullopt},
                                   {-3, std::nullopt},
                                   // not a number: ignored, the default of 5 minutes stands
                                   {std::numeric_limits<double>::quiet_NaN(), 5400},
                                   {1e30, UINT32_MAX}};
  for (const Case& c : cases) {
    test::RunnerRig r;
    r.build(saver_set());
    r.write_settings({test::number_setting("XINACTMINS", c.minutes)});
    r.platform().key_at(100, key::kEnter);
    ASSERT_EQ(r.run({"sales"}), 0) << c.minutes;
    const IdleTimer& timer = r.rt().keyboard.idle_timer();
    EXPECT_EQ(timer.armed, c.ticks.has_value()) << c.minutes;
    if (c.ticks) {
      EXPECT_EQ(timer.ticks, *c.ticks) << c.minutes;
    }
    // The menus answer: Enter picked the first item.
    EXPECT_EQ(r.start_file("choice1.bat"), std::string("cal\x1a"));
  }
}

TEST(Saver, TheNoticeMovesEveryTenSecondsAndAnyKeyEndsIt) {
  test::RunnerRig r;
  r.build(saver_set());
  r.snapshot_at(kFires - 1);
  r.snapshot_at(kFires + 10);
  r.snapshot_at(kFires + kNextPosition + 10);
  r.snapshot_at(kFires + 2 * kNextPosition + 10);
  r.platform().key_at(kFires + 2 * kNextPosition + 20, 'x');
  r.snapshot_at(kFires + 1000);
  r.platform().key_at(kFires + 1000, key::kEsc);
  ASSERT_EQ(r.run({"sales"}), 0);
  EXPECT_FALSE(saver_shown(r.shot(kFires - 1)));
  expect_notice_at(r.shot(kFires + 10), 10, 27);
  expect_notice_at(r.shot(kFires + kNextPosition + 10), 17, 14);
  expect_notice_at(r.shot(kFires + 2 * kNextPosition + 10), 2, 1);
  // The key was used up; the loop drew the menu again, clock and all.
  const ScreenBuffer& after = r.shot(kFires + 1000);
  EXPECT_EQ(test::row_in_attr(after, 62), "Main");
  EXPECT_EQ(test::row_in_attr(after, 224), "Calendar");
  EXPECT_TRUE(r.session().clock.installed());
  EXPECT_EQ(r.start_file("choice1.bat"), leave_batch("SALES") + "\x1a");
}

// The clock's eight cells as the screen stands at the first wait after the
// script ran out (the headless platform then allows no idle time): no tick
// has passed since the redraw, so what shows there was drawn at once.
std::string clock_cells_at_the_next_wait(test::RunnerRig& r) {
  r.platform().set_idle_limit(0);
  EXPECT_THROW(r.run({"sales"}), ScriptExhausted);
  return r.platform().shown_text(1, 68, 8);
}

TEST(Clock, TheFirstScreenShowsTheTimeBeforeAnyTick) {
  test::RunnerRig r;
  r.build(saver_set());
  // The platform's clock stands at 9:40 am and the first showing has a blank colon.
  EXPECT_EQ(clock_cells_at_the_next_wait(r), " 9 40 am");
  EXPECT_EQ(r.platform().now(), 0u);
}

TEST(Clock, TheRedrawAfterTheSaverStartsItAgainAtOnce) {
  test::RunnerRig r;
  r.build(saver_set());
  r.platform().key_at(kFires + 100, 'x');  // ends the saver
  EXPECT_EQ(clock_cells_at_the_next_wait(r), " 9 46 am");
  EXPECT_TRUE(test::shows(r.platform().shown(), "Calendar"));
}

// The screen as the saver found it: every cell, the clock's included, which
// stays stopped at the time the saver started until the next redraw.
class SaverRestores : public ::testing::Test {
 protected:
  void run_through_saver(const std::vector<int>& to_the_wait, int ending_key,
                         const std::vector<int>& to_finish) {
    r.build(saver_set());
    for (int k : to_the_wait) r.platform().key(k);
    r.snapshot_at(kFires);
    r.snapshot_at(kFires + 10);
    r.platform().key_at(kFires + 100, ending_key);
    r.snapshot_at(kFires + 200);
    for (int k : to_finish) r.platform().key_at(kFires + 200, k);
    ASSERT_EQ(r.run({"sales"}), 0);
    EXPECT_FALSE(saver_shown(r.shot(kFires)));
    EXPECT_TRUE(saver_shown(r.shot(kFires + 10)));
  }
  const ScreenBuffer& before() { return r.shot(kFires); }
  const ScreenBuffer& after() { return r.shot(kFires + 200); }

  test::RunnerRig r;
};

TEST_F(SaverRestores, ThePasswordEntry) {
  // A key that reached the field would make the password wrong.
  run_through_saver({key::kDown, key::kEnter}, 'z', {'S', 'e', 'c', 'r', 'e', 't', key::kEnter});
  EXPECT_TRUE(test::shows(before(), "Enter password"));
  EXPECT_EQ(after().cells(), before().cells());
  EXPECT_EQ(after().cursor_row(), before().cursor_row());
  EXPECT_EQ(after().cursor_col(), before().cursor_col());
  EXPECT_EQ(r.start_file("choice1.bat"), std::string("payroll\x1a"));
}

TEST_F(SaverRestores, TheArgumentEntry) {
  // A key that reached the field would replace the offered arguments.
  run_through_saver({key::kDown, key::kDown, key::kEnter}, 'z', {key::kEnter});
  EXPECT_TRUE(test::shows(before(), "Drive to back up to"));
  EXPECT_EQ(after().cells(), before().cells());
  EXPECT_TRUE(after().cursor_visible());
  EXPECT_EQ(r.start_file("choice1.bat"), std::string("choice2 D:\x1a"));
}

TEST_F(SaverRestores, TheTextViewer) {
  run_through_saver({key::kDown, key::kDown, key::kDown, key::kEnter}, key::kEsc,
                    {key::kEsc, key::kEsc});
  EXPECT_TRUE(test::shows(before(), "<Press Esc when finished>"));
  EXPECT_EQ(after().cells(), before().cells());
  EXPECT_EQ(r.start_file("choice1.bat"), leave_batch("SALES") + "\x1a");
}

TEST_F(SaverRestores, TheEmptyMenuAndTheMenuItself) {
  // In the menu and the empty menu the saver's key 26 makes the loop redraw.
  run_through_saver({key::kDown, key::kDown, key::kDown, key::kDown, key::kEnter}, key::kEnter,
                    {key::kEsc, key::kUp, key::kUp, key::kUp, key::kUp, key::kEnter});
  EXPECT_TRUE(test::shows(before(), " Empty menu - Press Esc "));
  std::string was = before().image();
  std::string now = after().image();
  for (int col = 67; col <= 76; ++col) {  // the clock runs again after the redraw
    was.replace(static_cast<size_t>(2 * (80 + col)), 2, "  ");
    now.replace(static_cast<size_t>(2 * (80 + col)), 2, "  ");
  }
  EXPECT_EQ(now, was);
  EXPECT_EQ(r.start_file("choice1.bat"), std::string("cal\x1a"));
}

}  // namespace
}  // namespace qv
