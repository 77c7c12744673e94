// Whole journeys through the runner: start, move through the menus, pick,
// hand off, and start again where the last run left off.
#include <gtest/gtest.h>
#include <signal.h>

#include <limits>

#include "engine/tables.h"
#include "platform/keys.h"
#include "runner/handoff.h"
#include "support/runner_rig.h"

namespace qv {
namespace {

constexpr uint8_t kHighlight = 224;  // FMENHCLR of every test menu

// Three levels: Main > Tools > Deep, and a few single items around them.
MenuSetDescription three_level_set() {
  // The first two numbers of an item are its menu and its place there; the number after a
  // submenu's text is the menu it opens. Tools and Deeper are both item 2 of their menus, and menu
  // 4 has a title but no items.
  MenuSetDescription spec;
  spec.items = {test::command_item(1, 1, "Calendar", "cal", "Shows the calendar"),
                test::submenu_item(1, 2, "Tools", 2, "More tools"),
                test::command_item(1, 3, "Nothing to run", ""),
                test::submenu_item(1, 4, "Empty", 4),
                test::command_item(2, 1, "Who", "who"),
                test::submenu_item(2, 2, "Deeper", 3),
                test::command_item(2, 3, "Uptime", "uptime"),
                test::command_item(3, 1, "Ping", "ping -c 1 host\r\necho done"),
                test::command_item(3, 2, "Pong", "pong"),
                test::command_item(3, 3, "Pang", "pang")};
  // No item kind has the number 7. Were the item run all the same, its command would turn up in
  // choice1.bat.
  ItemRecord odd = test::command_item(1, 5, "Odd kind", "never");
  odd.ITEMTYPE = 7;
  spec.items.push_back(odd);
  spec.titles = {test::menu_title(1, "Main"), test::menu_title(2, "Tools"),
                 test::menu_title(3, "Deep"), test::menu_title(4, "Nothing here")};
  return spec;
}

// Finds the title by its attribute 62, as kHighlight finds the current item, so the tests don't
// depend on where the menu window stands.
std::string title_row(const ScreenBuffer& b) { return test::row_in_attr(b, 62); }

// Three runs on one set, each of the later two starting from the settings.dat the one before left
// behind. A second word after the set name makes it a top start; the set name alone resumes.
TEST(Journey, ResumeStartComesBackWhereTheLastRunEndedAndTopStartResets) {
  test::RunnerRig r;
  r.build(three_level_set());
  // First run, top start: Tools, Deeper, Pong.
  for (int k : {key::kDown, key::kEnter, key::kDown, key::kEnter, key::kDown, key::kEnter})
    r.platform().key(k);
  ASSERT_EQ(r.run({"sales", "x"}), 0);
  EXPECT_EQ(r.start_file("choice1.bat"), std::string("pong\x1a"));
  auto saved = r.settings();
  EXPECT_EQ(saved["XCURRMENU"].number, 3);
  EXPECT_EQ(saved["XCURRITEM"].number, 2);
  // The histories grow at the end, with six characters for a menu and four for an item. Menus 1
  // and 2 were left through item 2 of each, Tools and Deeper, which gives these two strings.
  EXPECT_EQ(saved["XMENUHIST"].text, "     1     2");
  EXPECT_EQ(saved["XITEMHIST"].text, "   2   2");

  // Resume start: menu 3 with Pong highlighted; Esc climbs the saved
  // history; Enter on Tools opens it at its first item, which Enter picks.
  r.restart();
  const std::vector<std::pair<uint64_t, int>> script = {
      {10, key::kEsc}, {20, key::kEsc}, {30, key::kEnter}, {40, key::kEnter}};
  for (auto [at, k] : script) {
    r.platform().key_at(at, k);
    // A snapshot at a key's own tick shows the screen before that key acts, so the shot at 10 is
    // the resumed menu and the one at 20 is the result of the first Esc.
    r.snapshot_at(at);
  }
  ASSERT_EQ(r.run({"sales"}), 0);
  EXPECT_EQ(title_row(r.shot(10)), "Deep");
  EXPECT_EQ(test::row_in_attr(r.shot(10), kHighlight), "Pong");
  EXPECT_EQ(title_row(r.shot(20)), "Tools");
  EXPECT_EQ(test::row_in_attr(r.shot(20), kHighlight), "Deeper");
  EXPECT_EQ(title_row(r.shot(30)), "Main");
  EXPECT_EQ(test::row_in_attr(r.shot(30), kHighlight), "Tools");
  EXPECT_EQ(title_row(r.shot(40)), "Tools");
  EXPECT_EQ(test::row_in_attr(r.shot(40), kHighlight), "Who");
  EXPECT_EQ(r.start_file("choice1.bat"), std::string("who\x1a"));
  saved = r.settings();
  EXPECT_EQ(saved["XCURRMENU"].number, 2);
  EXPECT_EQ(saved["XCURRITEM"].number, 1);
  // Two Escs emptied the history, and opening Tools again put one entry back: menu 1, item 2.
  EXPECT_EQ(saved["XMENUHIST"].text, "     1");
  EXPECT_EQ(saved["XITEMHIST"].text, "   2");

  // Top start: menu 1, item 1, no history, whatever the file said.
  r.restart();
  r.snapshot_at(10);
  r.platform().key_at(10, key::kEnter);
  ASSERT_EQ(r.run({"sales", "anything"}), 0);
  EXPECT_EQ(title_row(r.shot(10)), "Main");
  EXPECT_EQ(test::row_in_attr(r.shot(10), kHighlight), "Calendar");
  EXPECT_EQ(r.start_file("choice1.bat"), std::string("cal\x1a"));
  // The reset is saved too: menu 2 of the last run and the history that led to it are gone from
  // the file.
  saved = r.settings();
  EXPECT_EQ(saved["XCURRMENU"].number, 1);
  EXPECT_EQ(saved["XCURRITEM"].number, 1);
  EXPECT_EQ(saved["XMENUHIST"].text, "");
  EXPECT_EQ(saved["XITEMHIST"].text, "");
}

TEST(Journey, GoingBackThroughTwoLevelsHighlightsEachLevelsItemAgain) {
  test::RunnerRig r;
  r.build(three_level_set());
  const std::vector<std::pair<uint64_t, int>> script = {
      {10, key::kDown}, {20, key::kEnter}, {30, key::kDown}, {40, key::kEnter}, {50, key::kDown},
      {55, key::kDown}, {60, key::kEsc},   {70, key::kEsc},  {80, key::kEsc}};
  for (auto [at, k] : script) {
    r.platform().key_at(at, k);
    r.snapshot_at(at);
  }
  ASSERT_EQ(r.run({"sales", "x"}), 0);
  struct Seen {
    uint64_t at;
    const char* title;
    const char* item;
  };
  // Each entry is the screen before the key of its tick: at 50 Deep has just opened on Ping, and
  // the Downs at 50 and 55 have reached Pang by 60.
  const Seen seen[] = {{10, "Main", "Calendar"}, {20, "Main", "Tools"}, {30, "Tools", "Who"},
                       {40, "Tools", "Deeper"},  {50, "Deep", "Ping"},  {60, "Deep", "Pang"},
                       {70, "Tools", "Deeper"},  {80, "Main", "Tools"}};
  for (const Seen& s : seen) {
    EXPECT_EQ(title_row(r.shot(s.at)), s.title) << "tick " << s.at;
    EXPECT_EQ(test::row_in_attr(r.shot(s.at), kHighlight), s.item) << "tick " << s.at;
  }
  // The other items of a menu stay in the menu colour.
  const ScreenBuffer& tools = r.shot(70);
  // The row is looked up by its text because its colour is what is tested; the assertion keeps a
  // missing row, below zero, from being used as an index.
  const int who = test::row_with(tools, "Who");
  ASSERT_GE(who, 0);
  EXPECT_EQ(tools.attr(who, static_cast<int>(tools.row_utf8(who).find("Who"))), 63);
  EXPECT_EQ(r.start_file("choice1.bat"), leave_batch("SALES") + "\x1a");
  const auto saved = r.settings();
  EXPECT_EQ(saved.at("XCURRMENU").number, 1);
  EXPECT_EQ(saved.at("XCURRITEM").number, 2);
  EXPECT_EQ(saved.at("XMENUHIST").text, "");
}

TEST(Journey, CommandBatchesHoldTheCommandExactlyAsStored) {
  struct Case {
    std::vector<int> keys;
    std::string choice1;
  };
  // The keys start from Calendar. In the last case Down, Enter, Down, Enter open Deep on Ping, and
  // F2 picks it.
  const std::vector<Case> cases = {
      {{key::kEnter}, "cal\x1a"},
      // An empty command gives a file of the end byte alone.
      {{key::kDown, key::kDown, key::kEnter}, "\x1a"},
      // Lines of a command keep their CR LF; F2 types Enter.
      {{key::kDown, key::kEnter, key::kDown, key::kEnter, key::function_key(2)},
       "ping -c 1 host\r\necho done\x1a"},
  };
  for (const Case& c : cases) {
    test::RunnerRig r;
    r.build(three_level_set());
    r.f.tmp.write("start/choice2.bat", "old\x1a");
    for (int k : c.keys) r.platform().key(k);
    ASSERT_EQ(r.run({"sales", "x"}), 0);
    EXPECT_EQ(r.start_file("choice1.bat"), c.choice1);
    // choice2.bat belongs to commands with arguments only; this one is left alone.
    EXPECT_EQ(r.start_file("choice2.bat"), std::string("old\x1a"));
    // The batch goes to the directory the runner was started from, not into that of the set.
    EXPECT_FALSE(r.set_file("choice1.bat").has_value());
  }
}

TEST(Journey, EnterOnAnEmptyMenuOrAnItemOfNoKindOnlyRedraws) {
  test::RunnerRig r;
  r.build(three_level_set());
  // Odd kind: Enter does nothing. Empty: Enter redraws the empty menu, Esc
  // goes back to Main with Empty highlighted, Up and Enter pick Nothing to run.
  const std::vector<std::pair<uint64_t, int>> script = {
      {10, key::kEnd},   {20, key::kEnter}, {30, key::kUp}, {40, key::kEnter},
      {50, key::kEnter}, {60, key::kEsc},   {70, key::kUp}, {80, key::kEnter}};
  // End reaches Odd kind and Up goes from there to Empty; the Enters at 20, 40 and 50 must leave
  // the run going for the later keys to count.
  for (auto [at, k] : script) {
    r.platform().key_at(at, k);
    r.snapshot_at(at);
  }
  ASSERT_EQ(r.run({"sales", "x"}), 0);
  EXPECT_EQ(test::row_in_attr(r.shot(30), kHighlight), "Odd kind");
  EXPECT_EQ(title_row(r.shot(50)), "Nothing here");
  EXPECT_TRUE(test::shows(r.shot(50), " Empty menu - Press Esc "));
  EXPECT_EQ(title_row(r.shot(60)), "Nothing here");
  EXPECT_EQ(test::row_in_attr(r.shot(70), kHighlight), "Empty");
  // The end byte alone is the empty command of Nothing to run. Had the Enter at 20 run Odd kind,
  // the file would hold its command, never.
  EXPECT_EQ(r.start_file("choice1.bat"), std::string("\x1a"));
}

TEST(Journey, EscAtTheTopMenuFollowsTheSettingAndTheSavedPosition) {
  struct Case {
    const char* what;
    std::vector<memvar::Record> settings;
    std::string choice1;
  };
  // The keys are Esc, then Enter. A result of cal means that Esc brought up the top menu on
  // Calendar and Enter picked it; the leave batch means that Esc ended the run before Enter was
  // due.
  const std::vector<Case> cases = {
      {"Esc not allowed: the top menu again, then Enter picks",
       {test::flag_setting("XALLOWESC", false)},
       "cal\x1a"},
      {"a history at the top menu does not keep Esc from leaving",
       {test::number_setting("XCURRMENU", 1), test::text_setting("XMENUHIST", "     2"),
        test::text_setting("XITEMHIST", "   3")},
       leave_batch("SALES") + "\x1a"},
      {"a saved position without its history: Esc goes to the top menu",
       {test::number_setting("XCURRMENU", 3), test::number_setting("XCURRITEM", 2)},
       "cal\x1a"},
  };
  for (const Case& c : cases) {
    test::RunnerRig r;
    r.build(three_level_set());
    r.write_settings(c.settings);
    r.platform().key_at(10, key::kEsc);
    r.platform().key_at(20, key::kEnter);
    r.snapshot_at(20);
    ASSERT_EQ(r.run({"sales"}), 0) << c.what;
    EXPECT_EQ(r.start_file("choice1.bat"), c.choice1) << c.what;
    // Where Esc leaves, the run is over at tick 10 and there is no screen of tick 20 to look at.
    if (c.choice1 == "cal\x1a") {
      EXPECT_EQ(title_row(r.shot(20)), "Main") << c.what;
    }
  }
}

TEST(Journey, TheLeaveBatchNamesEverySetButDefault) {
  struct Case {
    std::string dir;
    std::vector<std::string> words;
    std::string third_line;
  };
  // No word at all, or a word such as /t that names no set, opens DEFAULT. The directory may be in
  // lower case; the batch goes by the name in upper case.
  const std::vector<Case> cases = {
      {"DEFAULT", {}, "echo Type MENU to redisplay the menus..."},
      {"default", {"/t"}, "echo Type MENU to redisplay the menus..."},
      {"sales", {"SALES"}, "echo Type MENU SALES to redisplay the menus..."},
      {"default1", {"default1"}, "echo Type MENU DEFAULT1 to redisplay the menus..."},
  };
  for (const Case& c : cases) {
    test::RunnerRig r(c.dir);
    r.build(three_level_set());
    r.platform().key(key::kEsc);
    ASSERT_EQ(r.run(c.words), 0) << c.dir;
    EXPECT_EQ(r.start_file("choice1.bat"),
              "echo off\r\ncls\r\n" + c.third_line + "\r\ncd \\\r\n\x1a")
        << c.dir;
    EXPECT_TRUE(r.set_file("settings.dat").has_value()) << c.dir;
  }
}

TEST(Journey, TheWaitNoticeStaysOnTheScreenAfterTheHandOff) {
  test::RunnerRig r;
  r.build(three_level_set());
  r.platform().key(key::kEnter);
  ASSERT_EQ(r.run({"sales"}), 0);
  EXPECT_EQ(r.text(12, 31, 17), "...please wait...");
  EXPECT_EQ(r.attr(12, 31), 78);
  EXPECT_TRUE(r.platform().shown().cursor_visible());
}

// The hang-up, or on Windows the console's Ctrl-Break, which has no
// hang-up signal.
#ifdef SIGHUP
constexpr int kHangUp = SIGHUP;
#else
constexpr int kHangUp = SIGBREAK;
#endif

TEST(Journey, ATerminationSignalEndsTheRunWithTablesClosedAndNothingHandedOff) {
  struct Case {
    const char* where;
    std::vector<int> keys;
    uint64_t at;
    int sig;
  };
  const std::vector<Case> cases = {
      {"the menu", {}, 50, SIGTERM},
      {"a submenu", {key::kDown, key::kEnter}, 50, kHangUp},
      {"the empty menu", {key::kDown, key::kDown, key::kDown, key::kEnter}, 50, SIGINT},
      {"the screen saver", {}, 6000, SIGTERM},
  };
  for (const Case& c : cases) {
    test::RunnerRig r;
    r.build(three_level_set());
    for (int k : c.keys) r.platform().key(k);
    r.platform().signal_at(c.at, c.sig);
    r.snapshot_at(c.at - 1);
    EXPECT_EQ(r.run({"sales", "x"}), 128 + c.sig) << c.where;
    EXPECT_EQ(r.platform().now(), c.at) << c.where;
    if (c.at > 5401) {
      EXPECT_TRUE(test::shows(r.shot(c.at - 1), "Screen Saver Activated"));
    }
    EXPECT_FALSE(r.start_file("choice1.bat").has_value()) << c.where;
    EXPECT_FALSE(r.set_file("settings.dat").has_value()) << c.where;
    EXPECT_FALSE(r.platform().mouse_events_enabled());
    // Closed: another opener may now take the tables for itself.
    DosFs other_fs({{'C', r.f.tmp.path()}}, r.set_path());
    RuntimeStatus status;
    Tables other(other_fs, status);
    other.use("VRX");
    other.select(2);
    other.use("VRXTITLE");
    EXPECT_FALSE(status.net_error) << c.where;
  }
}

TEST(Journey, NetworkRunModeSharesTheTablesAndSavesNothing) {
  test::RunnerRig r;
  r.build(three_level_set());
  // The saved place is Tools, reached from item 2 of Main, so the run starts one level down.
  r.write_settings({test::number_setting("XCURRMENU", 2), test::text_setting("XMENUHIST", "     1"),
                    test::text_setting("XITEMHIST", "   2")});
  const std::string old_settings = *r.set_file("settings.dat");
  // Another workstation has the tables open, shared, as network runners do.
  DosFs other_fs({{'C', r.f.tmp.path()}}, r.set_path());
  RuntimeStatus status;
  Tables other(other_fs, status);
  // This must precede the opening: held exclusively, the tables could not be opened by the runner
  // as well.
  other.set_exclusive(false);
  other.use("VRX");
  other.select(2);
  other.use("VRXTITLE");
  r.snapshot_at(10);
  r.platform().key_at(10, key::kDown);
  // Down and Enter open Deep; the three Escs go to Tools, to Main and out.
  r.platform().key_at(10, key::kEnter);
  r.platform().key_at(20, key::kEsc);
  r.platform().key_at(20, key::kEsc);
  r.platform().key_at(20, key::kEsc);
  RunOptions network;
  network.network = true;
  ASSERT_EQ(r.run({"sales"}, network), 0);
  EXPECT_EQ(title_row(r.shot(10)), "Tools");
  EXPECT_EQ(r.start_file("choice1.bat"), leave_batch("SALES") + "\x1a");
  // The run ended at menu 1 with no history, so a save would have changed the file, which still
  // says menu 2.
  EXPECT_EQ(r.set_file("settings.dat"), old_settings);
}

TEST(Journey, OddSavedSettingsNeverStopTheMenus) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Besides numbers out of range or not whole, the cases have histories with odd characters, with
  // more menus than items, or a thousand levels deep (6000 characters by six, 4000 by four), and
  // settings of the wrong type.
  const std::vector<std::vector<memvar::Record>> cases = {
      {test::number_setting("XCURRMENU", nan), test::number_setting("XCURRITEM", -5)},
      {test::number_setting("XCURRMENU", 1e300), test::number_setting("XCURRITEM", 1e300)},
      {test::number_setting("XCURRMENU", 77)},
      {test::number_setting("XCURRITEM", 50)},
      {test::number_setting("XCURRMENU", 2.5), test::number_setting("XCURRITEM", 0.5)},
      {test::number_setting("XCURRMENU", 3), test::text_setting("XMENUHIST", "garbage!"),
       test::text_setting("XITEMHIST", "xx")},
      {test::number_setting("XCURRMENU", 3),
       test::text_setting("XMENUHIST", std::string(6000, '9')),
       test::text_setting("XITEMHIST", std::string(4000, '9'))},
      {test::number_setting("XCURRMENU", 2), test::text_setting("XMENUHIST", "     1     1     1"),
       test::text_setting("XITEMHIST", "   2")},
      {test::number_setting("XINACTMINS", nan), test::number_setting("XWRAPPING", nan)},
      {test::number_setting("XINACTMINS", 0.0001)},
      {test::number_setting("XINACTMINS", 1e30)},
      {test::number_setting("XINACTMINS", -3)},
      {test::text_setting("XUSERHELP", std::string(5000, 'h')),
       test::text_setting("XCURRSET", std::string(300, 's'))},
      {test::number_setting("XMSTDCLR", nan), test::number_setting("XMENHCLR", -1),
       test::number_setting("XGFRAMECLR", 300), test::number_setting("XMMSTDCLR", 1e20)},
      {test::text_setting("XCURRMENU", "1"), test::flag_setting("XCURRITEM", true),
       test::number_setting("XALLOWESC", 1), test::text_setting("XLAN_ENV", "yes")},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    test::RunnerRig r;
    r.build(three_level_set());
    r.write_settings(cases[i]);
    // Esc climbs whatever history there is and leaves at the top menu.
    for (uint64_t at = 10; at <= 12000; at += 10) r.platform().key_at(at, key::kEsc);
    int status = -1;
    try {
      status = r.run({"sales"});
    } catch (const ScriptExhausted&) {
      // The script ran out with the runner still waiting for a key, so no Esc had ended it, and
      // the checks below would have nothing to judge.
      ADD_FAILURE() << "case " << i << ": still waiting at tick " << r.platform().now() << "\n"
                    << r.platform().shown().row_utf8(12);
      continue;
    }
    EXPECT_EQ(status, 0) << "case " << i;
    EXPECT_EQ(r.start_file("choice1.bat"), leave_batch("SALES") + "\x1a") << "case " << i;
    EXPECT_FALSE(test::shows(r.platform().shown(), "catastrophic")) << "case " << i;
    // A thousand saved levels at one Esc every 10 ticks take 10000 ticks, and one more Esc leaves,
    // so even the deepest history ends below 11000.
    EXPECT_LT(r.platform().now(), 11000u) << "case " << i;
  }
}

// Keys that arrive in one read (a paste, one ssh packet, a fast typist) act
// in the order typed: the moves the picker's callback makes for a key come
// before the keys behind it.
TEST(Journey, KeysInOneReadActInTheOrderTyped) {
  MenuSetDescription spec;
  spec.items = {test::command_item(1, 1, "Uptime", "uptime"),
                test::command_item(1, 2, "Memory", "free"), test::command_item(1, 3, "Disk", "df")};
  spec.titles = {test::menu_title(1, "Main")};
  // In typed text a key code is one byte, so moves and letters can share a string and arrive in a
  // single read.
  const std::string down(1, static_cast<char>(key::kDown));
  const std::string up(1, static_cast<char>(key::kUp));
  const std::string home(1, static_cast<char>(key::kHome));
  const std::string end(1, static_cast<char>(key::kEnd));
  struct Case {
    std::string earlier;  // typed first, in a read of its own
    std::string at_once;  // then in one read
    std::string runs;
  };
  int n = 0;
  // A letter goes to the item that begins with it, and Up and Down wrap round the ends. In the
  // last case d goes to Disk and m on to Memory before Enter, hence free; an Enter that overtook
  // the moves would run uptime.
  for (const Case& c :
       {Case{"", "m\r", "free"}, Case{"", "d\r", "df"}, Case{down, "u\r", "uptime"},
        Case{"", end + "\r", "df"}, Case{end, home + "\r", "uptime"}, Case{"", up + "\r", "df"},
        Case{end, down + "\r", "uptime"}, Case{"", "dm\r", "free"}}) {
    test::RunnerRig r;
    r.build(spec);
    r.platform().type_at(10, c.earlier);
    r.platform().type_at(20, c.at_once);
    ASSERT_EQ(r.run({"sales", "x"}), 0);
    EXPECT_EQ(r.start_file("choice1.bat"), c.runs + "\x1a") << "case " << n;
    ++n;
  }
}

TEST(Journey, AFullTypeAheadDropsNoneOfThePickersMoves) {
  MenuSetDescription spec;
  for (int i = 1; i <= 30; ++i)
    spec.items.push_back(
        test::command_item(1, i, "Item " + std::to_string(i), "run" + std::to_string(i)));
  spec.titles = {test::menu_title(1, "Main")};
  test::RunnerRig r;
  r.build(spec);
  // End and Enter, then more keys than the type-ahead holds.
  r.platform().type_at(10,
                       std::string(1, static_cast<char>(key::kEnd)) + "\r" + std::string(150, '#'));
  ASSERT_EQ(r.run({"sales", "x"}), 0);
  // The type-ahead holds 100 keys by default, fewer than the 152 typed. If the move for End were
  // lost to the full buffer, Enter would pick Item 1 and the file would hold run1.
  EXPECT_EQ(r.start_file("choice1.bat"), std::string("run30\x1a"));
}

}  // namespace
}  // namespace qv
