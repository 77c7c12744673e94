// Random keys and mouse events, seeded and so repeatable, against a set with
// every kind of item, in many short runs: each run ends at a hand-off (or
// when its script runs out) and the next starts on the files it left, as
// the driver would start it. Whatever the input, the runner never fails,
// writes files only by handing off, and hands off only what the set holds.
//
// QV_STRESS_EVENTS sets the number of events (100,000 unless set),
// QV_STRESS_SEED the seed (to look further than the fixed one).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "platform/keys.h"
#include "routines/strings.h"
#include "runner/handoff.h"
#include "runner/menu_loop.h"
#include "support/runner_rig.h"

namespace qv {
namespace {

ItemRecord guarded(ItemRecord item, std::string password) {
  item.PASSWORD = std::move(password);
  return item;
}

ItemRecord prompting(ItemRecord item, std::string prompt, std::string last) {
  item.ARGPROMPT = std::move(prompt);
  item.LASTARGS = std::move(last);
  return item;
}

std::string lines_of_text(int n) {
  std::string t;
  for (int i = 1; i <= n; ++i) t += "Line " + std::to_string(i) + " of the guide\r\n";
  return t;
}

// Three levels below Main, an empty menu, a way back up to Main (so the
// history can grow), and an item of no known kind.
MenuSetDescription stress_set() {
  MenuSetDescription spec;
  ItemRecord odd = test::command_item(1, 7, "Odd", "never");
  odd.ITEMTYPE = 5;
  spec.items = {
      test::command_item(1, 1, "Calendar", "cal", "The calendar"),
      prompting(test::command_item(1, 2, "Backup", "backup %1"), "Drive", "C:"),
      guarded(test::command_item(1, 3, "Payroll", "payroll"), "a         "),
      test::text_item(1, 4, "Guide", lines_of_text(20), 50, 20, "How to"),
      test::submenu_item(1, 5, "Tools", 2),
      test::submenu_item(1, 6, "Vacant", 4),
      odd,
      test::command_item(2, 1, "Who", "who"),
      guarded(test::submenu_item(2, 2, "Deeper", 3), "b         "),
      test::text_item(2, 3, "Note", "Short\r\nnote\r\nhere", 10, 3),
      guarded(
          prompting(test::command_item(2, 4, "Search", "grep %1 *.txt"), "Pattern to look for", ""),
          "a         "),
      test::submenu_item(2, 5, "Main again", 1),
      test::command_item(3, 1, "Ping", "ping\r\necho pinged"),
      prompting(test::command_item(3, 2, "Pong", "pong %1 %2"), "Host and port", "x 1"),
      test::text_item(3, 3, "Read", "", 0, 0),
  };
  spec.titles = {test::menu_title(1, "Main"), test::menu_title(2, "Tools"),
                 test::menu_title(3, "Deep"), test::menu_title(4, "Vacant")};
  return spec;
}

// A small generator of our own, so the sequence is the same everywhere.
class Dice {
 public:
  explicit Dice(uint64_t seed) : gen_(seed) {}
  int below(int n) { return static_cast<int>(gen_() % static_cast<uint64_t>(n)); }
  bool one_in(int n) { return below(n) == 0; }

 private:
  std::mt19937_64 gen_;
};

constexpr int kMoves[] = {key::kUp,  key::kDown, key::kUp,   key::kDown, key::kHome,
                          key::kEnd, key::kPgUp, key::kPgDn, key::kLeft, key::kRight};
constexpr int kOthers[] = {key::kBackspace,       key::kDel,      key::kIns,   key::kTab,
                           key::kCtrlW,           key::kCtrlLeft, key::kCtrlQ, key::kF1,
                           key::function_key(10), key::kF12,      '/',         ' '};
constexpr std::string_view kTyped = "abcABCwWpPgGdDtTmMoOrR0123456789:\\.-<>|&^%\x81";

// One event of the script, at `at` ticks. Keys that end a run (Enter, Esc,
// the buttons) are rarer than the others, so that runs go some way first.
void script_one(HeadlessPlatform& p, Dice& dice, uint64_t at) {
  const int kind = dice.below(1000);
  if (kind < 450) return p.key_at(at, kMoves[dice.below(std::size(kMoves))]);
  if (kind < 462) return p.key_at(at, key::kEnter);
  if (kind < 474) return p.key_at(at, key::kEsc);
  if (kind < 476) return p.key_at(at, key::function_key(2));  // types Enter
  if (kind < 576) return p.key_at(at, kOthers[dice.below(std::size(kOthers))]);
  if (kind < 826)
    return p.key_at(at,
                    static_cast<unsigned char>(
                        kTyped[static_cast<size_t>(dice.below(static_cast<int>(kTyped.size())))]));
  if (kind < 856) return p.key_at(at, dice.below(301) - 45);  // any code, valid or not
  if (kind < 985) return p.move_at(at, dice.below(33) - 16, dice.below(33) - 16);
  MouseEvent e;
  const int button = dice.below(3);
  e.left = button == 0;
  e.right = button == 1;
  e.middle = button == 2;
  e.moved = dice.one_in(3);
  p.mouse_at(at, e, 0, e.moved ? 8 : 0);
}

using Tree = std::map<std::string, std::string>;

Tree files_below(const std::string& root) {
  Tree tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    tree[std::filesystem::relative(entry.path(), root).generic_string()] = bytes.str();
  }
  return tree;
}

std::set<std::string> changed_files(const Tree& before, const Tree& after) {
  std::set<std::string> changed;
  for (const auto& [path, bytes] : after) {
    auto it = before.find(path);
    if (it == before.end() || it->second != bytes) changed.insert(path);
  }
  for (const auto& [path, bytes] : before)
    if (!after.count(path)) changed.insert(path);
  return changed;
}

size_t event_count() {
  if (const char* n = std::getenv("QV_STRESS_EVENTS")) return std::strtoul(n, nullptr, 10);
  return 100000;
}

uint64_t seed() {
  if (const char* n = std::getenv("QV_STRESS_SEED")) return std::strtoull(n, nullptr, 10);
  return 20240607;
}

class Stress : public ::testing::Test {
 protected:
  Stress() {
    rig.build(stress_set());
    for (const ItemRecord& item : stress_set().items) {
      if (item.ITEMTYPE != static_cast<double>(kCommandItem)) continue;
      if (alltrim(item.ARGPROMPT).empty())
        plain_.insert(item.DOSCOMMAND + "\x1a");
      else
        prompted_[item.DOSCOMMAND + "\x1a"] = {item.MENUNUMBER, item.ITEMNUMBER};
    }
  }

  // What a run that handed off left: one of the hand-off kinds, with a
  // command the set holds. Empty when it is right, else what is wrong.
  std::optional<std::string> batch_file(const std::string& dir, const std::string& name) {
    const std::string rel = dir + "/" + name;
    if (!rig.f.tmp.exists(rel)) return std::nullopt;
    return rig.f.tmp.read(rel);
  }

  // What a run that handed off left in the batch directory `dir` (below the
  // drives' directory): one of the hand-off kinds, with a command the set
  // holds. Empty when it is right, else what is wrong.
  std::string judge_hand_off(const std::string& dir, const std::set<std::string>& changed) {
    const auto choice1 = batch_file(dir, "choice1.bat");
    if (!choice1) return "the run ended without a hand-off";
    const auto choice2 = batch_file(dir, "choice2.bat");
    std::set<std::string> allowed = {dir + "/choice1.bat", "start/sales/settings.dat"};
    if (*choice1 == leave_batch("SALES") + "\x1a" || plain_.count(*choice1)) {
      if (choice2) return "a choice2.bat beside a plain hand-off";
    } else if (choice1->rfind("choice2 ", 0) == 0 && choice2 && prompted_.count(*choice2)) {
      const std::string args = choice1->substr(8, choice1->size() - 9);
      if (!safe_arguments(args)) return "arguments that are not data: " + args;
      if (args != alltrim(args)) return "untrimmed arguments";
      const auto [menu, number] = prompted_.at(*choice2);
      if (alltrim(rig.item(menu, number)->LASTARGS) != args) return "arguments not remembered";
      allowed.insert(dir + "/choice2.bat");
      allowed.insert("start/sales/vrx.dbf");
    } else {
      return "a hand-off the set does not hold: " + *choice1;
    }
    for (const std::string& path : changed)
      if (!allowed.count(path)) return "a file written besides the hand-off: " + path;
    return {};
  }

  // Between runs the administrator changes settings now and then; the
  // position the last run saved stays.
  void vary_settings(Dice& dice, bool lan) {
    std::map<std::string, memvar::Record> saved = rig.settings();
    saved["XLAN_ENV"] = test::flag_setting("XLAN_ENV", lan);
    saved["XBATCHDRIV"] = test::text_setting("XBATCHDRIV", "D");
    if (dice.one_in(3)) {
      saved["XALLOWESC"] = test::flag_setting("XALLOWESC", !dice.one_in(4));
      saved["XINACTMINS"] = test::number_setting("XINACTMINS", dice.below(3) * 2.5);
      saved["XWRAPPING"] = test::number_setting("XWRAPPING", dice.below(3));
      saved["XSHADOWING"] = test::flag_setting("XSHADOWING", dice.one_in(2));
      saved["XDISPTIME"] = test::flag_setting("XDISPTIME", dice.one_in(2));
      saved["XUSERHELP"] = test::text_setting("XUSERHELP", dice.one_in(2) ? "" : "Call 555-0100");
    }
    std::vector<memvar::Record> records;
    for (auto& [name, record] : saved) records.push_back(record);
    rig.write_settings(records);
  }

  test::RunnerRig rig{"sales", "start", {{'D', "d"}}};
  std::set<std::string> plain_;
  std::map<std::string, std::pair<double, double>> prompted_;
};

TEST_F(Stress, RandomInputNeverBreaksTheRunner) {
  const size_t wanted = event_count();
  Dice dice(seed());
  size_t delivered = 0;
  int runs = 0, hand_offs = 0, savers = 0;
  while (delivered < wanted) {
    ++runs;
    rig.restart();
    const bool lan = dice.one_in(5);
    const std::string batch_dir = lan ? "d/vrx" : "start";
    for (const char* dir : {"start", "d/vrx"})
      for (const char* name : {"choice1.bat", "choice2.bat"})
        std::filesystem::remove(rig.f.tmp.at(std::string(dir) + "/" + name));
    vary_settings(dice, lan);
    HeadlessPlatform& p = rig.platform();
    p.set_mouse(dice.one_in(2));
    p.set_color(!dice.one_in(8));
    const int events = 20 + dice.below(400);
    std::vector<uint64_t> mouse_times;
    uint64_t at = 1;
    for (int i = 0; i < events; ++i) {
      // Mostly quick typing; now and then a pause long enough for the saver.
      at += static_cast<uint64_t>(dice.one_in(150) ? 5400 + dice.below(400) : 1 + dice.below(20));
      const size_t keys_before = p.keys_pending();
      script_one(p, dice, at);
      if (p.keys_pending() == keys_before) mouse_times.push_back(at);
    }
    const size_t keys = p.keys_pending();
    const Tree before = files_below(rig.f.tmp.path());
    const std::vector<std::string> words = dice.one_in(10) ? std::vector<std::string>{"sales", "t"}
                                                           : std::vector<std::string>{"sales"};
    bool exhausted = false;
    int status = -1;
    try {
      status = rig.run(words);
    } catch (const ScriptExhausted&) {
      exhausted = true;
    }
    delivered += keys - p.keys_pending();
    for (uint64_t t : mouse_times)
      if (t <= p.now()) ++delivered;
    if (p.now() > 5400) ++savers;

    const ScreenBuffer& shown = p.shown();
    const std::string where = "seed " + std::to_string(seed()) + ", run " + std::to_string(runs) +
                              " at tick " + std::to_string(p.now());
    ASSERT_FALSE(test::shows(shown, "catastrophic error")) << where << "\n" << shown.row_utf8(13);
    ASSERT_FALSE(test::shows(shown, "multiple errors")) << where;
    const std::set<std::string> changed = changed_files(before, files_below(rig.f.tmp.path()));
    if (exhausted) {
      ASSERT_TRUE(changed.empty()) << where << ": " << *changed.begin();
      continue;
    }
    ASSERT_EQ(status, 0) << where;
    ++hand_offs;
    const std::string wrong = judge_hand_off(batch_dir, changed);
    ASSERT_EQ(wrong, "") << where;
    const auto saved = rig.settings();
    ASSERT_TRUE(saved.count("XCURRMENU")) << where;
    const double menu = saved.at("XCURRMENU").number;
    ASSERT_TRUE(menu >= 1 && menu <= 4) << where << ": menu " << menu;
  }
  // The input reached every part: many runs ended in a hand-off.
  EXPECT_GT(hand_offs, runs / 4);
  std::printf("%zu events in %d runs, %d hand-offs, %d with idle pauses\n", delivered, runs,
              hand_offs, savers);
}

}  // namespace
}  // namespace qv
