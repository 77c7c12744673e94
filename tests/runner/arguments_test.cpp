// Commands with an argument prompt: the entry window, the remembered
// arguments, network-run mode, backing out, and arguments that are refused.
#include <gtest/gtest.h>

#include <vector>

#include "platform/keys.h"
#include "runner/handoff.h"
#include "support/runner_rig.h"

namespace qv {
namespace {

const std::string kPrompt30 = "Drive and folder to back up to";

ItemRecord with_prompt(ItemRecord item, std::string prompt, std::string last) {
  item.ARGPROMPT = std::move(prompt);
  item.LASTARGS = std::move(last);
  return item;
}

// Two items: the argument box of item 1 stands on row 12, of item 2 on 13.
MenuSetDescription prompting_set(std::string backup_last = "D: /old") {
  MenuSetDescription spec;
  spec.items = {with_prompt(test::command_item(1, 1, "Backup", "backup %1 %2\r\necho done"),
                            "   " + kPrompt30, std::move(backup_last)),
                with_prompt(test::command_item(1, 2, "Report", "report %1"), "Month", "")};
  spec.titles = {test::menu_title(1, "Main")};
  return spec;
}

std::string repeated(const std::string& piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

std::string padded(const std::string& s) { return s + std::string(100 - s.size(), ' '); }

const std::string kBackupBatch = "backup %1 %2\r\necho done\x1a";

TEST(Arguments, TheEntryOffersTheLastArgumentsInAWindowAsWideAsThePrompt) {
  test::RunnerRig r;
  r.build(prompting_set());
  r.platform().key_at(5, key::kEnter);
  r.snapshot_at(10);
  r.platform().type_at(10, "E:");
  r.snapshot_at(20);
  r.platform().key_at(20, key::kEnter);
  ASSERT_EQ(r.run({"sales"}), 0);

  // The prompt trimmed, 30 wide, from column 40 - 15; the entry below it.
  const ScreenBuffer& b = r.shot(10);
  EXPECT_EQ(b.text_utf8(12, 25, 30), kPrompt30);
  EXPECT_EQ(b.text_utf8(13, 25, 30), "D: /old" + std::string(23, ' '));
  for (int col : {25, 54}) {
    EXPECT_EQ(b.attr(12, col), 78) << col;
    EXPECT_EQ(b.attr(13, col), 78) << col;
  }
  // No delimiters; the frame two columns outside the text area.
  EXPECT_EQ(b.text_utf8(13, 24, 1), " ");
  EXPECT_EQ(b.text_utf8(13, 55, 1), " ");
  EXPECT_EQ(b.text_utf8(11, 23, 34), "╔" + repeated("═", 32) + "╗");
  EXPECT_EQ(b.text_utf8(14, 23, 1), "╚");
  EXPECT_TRUE(b.cursor_visible());
  EXPECT_EQ(b.cursor_row(), 13);
  EXPECT_EQ(b.cursor_col(), 25);
  // The first key replaced the offered text.
  EXPECT_EQ(r.shot(20).text_utf8(13, 25, 30), "E:" + std::string(28, ' '));

  EXPECT_EQ(r.start_file("choice1.bat"), std::string("choice2 E:\x1a"));
  EXPECT_EQ(r.start_file("choice2.bat"), kBackupBatch);
  EXPECT_EQ(r.item(1, 1)->LASTARGS, padded("E:"));
  EXPECT_TRUE(r.set_file("settings.dat").has_value());
}

// The pair is written choice2.bat first, after the old choice1.bat is gone:
// when choice2.bat cannot be written, no choice1.bat is left to call the
// old one (or none).
TEST(Arguments, APairWhoseChoice2CannotBeWrittenLeavesNoChoice1) {
  test::RunnerRig r;
  r.build(prompting_set());
  r.f.tmp.write("start/choice1.bat", "choice2 OLD\x1a");
  r.f.tmp.write("start/choice2.bat/in-the-way", "");  // a directory: the write fails
  r.platform().key(key::kEnter);
  r.platform().key_at(5, key::kEnter);
  ASSERT_EQ(r.run({"sales"}), 0);
  EXPECT_FALSE(r.start_file("choice1.bat").has_value());
}

TEST(Arguments, LongArgumentsScrollInsideTheWindowAndAreKeptWhole) {
  const std::string typed = "0123456789abcdefghijABCDEFGHIJklmnopqrst";  // 40
  test::RunnerRig r;
  r.build(prompting_set());
  r.platform().key(key::kEnter);
  r.platform().type(typed);
  r.snapshot_at(10);
  r.platform().key_at(10, key::kEnter);
  ASSERT_EQ(r.run({"sales"}), 0);
  const ScreenBuffer& b = r.shot(10);
  // The window shows the 30 columns up to the cursor, past the last character.
  EXPECT_EQ(b.text_utf8(13, 25, 30), typed.substr(11) + " ");
  EXPECT_EQ(b.cursor_col(), 54);
  EXPECT_EQ(b.text_utf8(13, 55, 1), " ");
  EXPECT_EQ(b.attr(13, 55), 78);
  EXPECT_EQ(r.start_file("choice1.bat"), "choice2 " + typed + "\x1a");
  EXPECT_EQ(r.item(1, 1)->LASTARGS, padded(typed));
}

TEST(Arguments, ACursorKeyFirstKeepsTheOfferedTextForEditing) {
  test::RunnerRig r;
  r.build(prompting_set());
  r.platform().key(key::kEnter);
  r.platform().key(key::kEnd);
  r.platform().type(" /q");
  r.platform().key(key::kEnter);
  ASSERT_EQ(r.run({"sales"}), 0);
  EXPECT_EQ(r.start_file("choice1.bat"), std::string("choice2 D: /old /q\x1a"));
  EXPECT_EQ(r.item(1, 1)->LASTARGS, padded("D: /old /q"));
}

TEST(Arguments, BlankArgumentsGiveChoice2WithItsTrailingBlank) {
  struct Case {
    int item;
    std::string typed;
  };
  for (const Case& c : {Case{2, ""}, Case{1, "   "}}) {
    test::RunnerRig r;
    r.build(prompting_set());
    if (c.item == 2) r.platform().key(key::kDown);
    r.platform().key(key::kEnter);
    r.platform().type(c.typed);
    r.platform().key(key::kEnter);
    ASSERT_EQ(r.run({"sales"}), 0);
    EXPECT_EQ(r.start_file("choice1.bat"), std::string("choice2 \x1a")) << c.item;
    EXPECT_EQ(r.item(1, c.item)->LASTARGS, std::string(100, ' '));
  }
}

TEST(Arguments, NetworkRunModeHandsThemOverButRemembersNothing) {
  test::RunnerRig r;
  r.build(prompting_set());
  r.write_settings({test::flag_setting("XDISPTIME", false)});
  const std::string old_settings = *r.set_file("settings.dat");
  r.platform().key(key::kEnter);
  r.platform().type("E:");
  r.platform().key(key::kEnter);
  RunOptions network;
  network.network = true;
  ASSERT_EQ(r.run({"sales"}, network), 0);
  EXPECT_EQ(r.start_file("choice1.bat"), std::string("choice2 E:\x1a"));
  EXPECT_EQ(r.start_file("choice2.bat"), kBackupBatch);
  EXPECT_EQ(r.item(1, 1)->LASTARGS, padded("D: /old"));
  EXPECT_EQ(r.set_file("settings.dat"), old_settings);
}

TEST(Arguments, EscBacksOutWithoutRunningOrRememberingAnything) {
  test::RunnerRig r;
  r.build(prompting_set());
  r.platform().key(key::kEnter);
  r.platform().type("E:");
  r.platform().key(key::kEsc);
  r.snapshot_at(10);
  r.platform().key_at(10, key::kEsc);
  ASSERT_EQ(r.run({"sales"}), 0);
  // The menu again, the item still highlighted, no box.
  EXPECT_EQ(test::row_in_attr(r.shot(10), 224), "Backup");
  EXPECT_FALSE(test::shows(r.shot(10), kPrompt30));
  EXPECT_FALSE(r.shot(10).cursor_visible());
  // Only the farewell was handed over.
  EXPECT_EQ(r.start_file("choice1.bat"), leave_batch("SALES") + "\x1a");
  EXPECT_FALSE(r.start_file("choice2.bat").has_value());
  EXPECT_EQ(r.item(1, 1)->LASTARGS, padded("D: /old"));
}

// A Unix user abandons a command with Ctrl-C: the terminal's Ctrl-C backs
// out as Esc does, while the PgDn key (the same PC code) ends the entry as
// Enter does.
TEST(Arguments, TheTerminalsCtrlCBacksOutAndPgDnRunsTheCommand) {
  struct Case {
    int key;
    std::string choice1;
    std::string lastargs;
  };
  const Case cases[] = {{key::kTerminalCtrlC, leave_batch("SALES") + "\x1a", "D: /old"},
                        {key::kPgDn, "choice2 E:\x1a", "E:"}};
  for (const Case& c : cases) {
    test::RunnerRig r;
    r.build(prompting_set());
    r.platform().key(key::kEnter);
    r.platform().type("E:");
    r.platform().key(c.key);
    r.snapshot_at(10);
    r.platform().key_at(10, key::kEsc);
    ASSERT_EQ(r.run({"sales"}), 0) << c.key;
    EXPECT_EQ(r.start_file("choice1.bat"), c.choice1) << c.key;
    EXPECT_EQ(r.item(1, 1)->LASTARGS, padded(c.lastargs)) << c.key;
    if (c.key == key::kTerminalCtrlC) {
      EXPECT_FALSE(r.start_file("choice2.bat").has_value());
      EXPECT_EQ(test::row_in_attr(r.shot(10), 224), "Backup");
      EXPECT_FALSE(test::shows(r.shot(10), kPrompt30));
    }
  }
}

TEST(Arguments, TextThatWouldRedirectOrChainIsRefusedAndTheUserStaysInTheEntry) {
  for (const char* bad : {"<", ">", "|", "&", "^", "%"}) {
    test::RunnerRig r;
    r.build(prompting_set());
    r.platform().key(key::kEnter);
    r.platform().type(std::string("E: ") + bad + " out");
    r.platform().key(key::kEnter);
    r.snapshot_at(20);
    r.snapshot_at(100);
    // Fix it: from the start, three right, delete the character and a blank.
    for (int k :
         {key::kHome, key::kRight, key::kRight, key::kRight, key::kDel, key::kDel, key::kEnter})
      r.platform().key_at(100, k);
    ASSERT_EQ(r.run({"sales"}), 0) << bad;
    const ScreenBuffer& notice = r.shot(20);
    EXPECT_EQ(notice.text_utf8(12, 28, 24), "Not allowed: < > | & ^ %") << bad;
    EXPECT_EQ(notice.attr(12, 28), 78);
    EXPECT_EQ(notice.text_utf8(11, 26, 1), "╔");
    EXPECT_EQ(notice.text_utf8(13, 53, 1), "╝");
    // After the notice the entry is back with the text as typed.
    const ScreenBuffer& entry = r.shot(100);
    EXPECT_EQ(entry.text_utf8(12, 25, 30), kPrompt30);
    EXPECT_EQ(entry.text_utf8(13, 25, 9), std::string("E: ") + bad + " out ") << bad;
    EXPECT_FALSE(test::shows(entry, "Not allowed"));
    EXPECT_EQ(r.start_file("choice1.bat"), std::string("choice2 E: out\x1a")) << bad;
    EXPECT_EQ(r.item(1, 1)->LASTARGS, padded("E: out"));
  }
}

TEST(Arguments, ARefusedTextWritesNothingWhenTheUserBacksOut) {
  // A control byte among the remembered arguments is refused too; a cursor
  // key first keeps the offered text.
  test::RunnerRig r;
  r.build(prompting_set("D:\t/x"));
  r.platform().key(key::kEnter);
  r.platform().key(key::kRight);
  r.platform().key(key::kEnter);
  r.snapshot_at(20);
  r.platform().key_at(100, key::kEsc);
  r.platform().key_at(200, key::kEsc);
  ASSERT_EQ(r.run({"sales"}), 0);
  EXPECT_TRUE(test::shows(r.shot(20), "Not allowed: < > | & ^ %"));
  EXPECT_EQ(r.start_file("choice1.bat"), leave_batch("SALES") + "\x1a");
  EXPECT_FALSE(r.start_file("choice2.bat").has_value());
  EXPECT_EQ(r.item(1, 1)->LASTARGS, padded("D:\t/x"));
}

// A character that has no form on this screen (a euro sign, an emoji, a
// Chinese character) is refused at once with the notice that refused text
// gets, and the user stays in the entry. Typed first it still replaces the
// offered text, so an Enter after it runs nothing remembered; typed later it
// keeps what was typed and where the cursor was. A key that ends the notice
// early is typed into the entry.
TEST(Arguments, ACharacterWithNoFormHereIsRefusedAtOnceAndTheUserStaysInTheEntry) {
  constexpr int F = key::kForeignChar;
  struct Case {
    std::vector<int> keys;     // at the prompt, at once
    std::vector<int> keys_30;  // while the notice is shown
    std::string entry;         // the entry afterwards
    std::string typed;         // what Enter hands over
  };
  const Case cases[] = {
      {{F}, {}, "", ""},
      {{'E', ':', F}, {'x'}, "E:x", "E:x"},
      {{'E', F, ':'}, {}, "E:", "E:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    test::RunnerRig r;
    r.build(prompting_set());
    r.platform().key(key::kEnter);
    for (int k : c.keys) r.platform().key(k);
    r.snapshot_at(20);
    for (int k : c.keys_30) r.platform().key_at(30, k);
    r.snapshot_at(60);
    r.platform().key_at(60, key::kEnter);
    ASSERT_EQ(r.run({"sales"}), 0);
    if (c.keys.back() == F) {
      EXPECT_EQ(r.shot(20).text_utf8(12, 28, 24), "Not allowed: < > | & ^ %");
    }
    const ScreenBuffer& entry = r.shot(60);
    EXPECT_FALSE(test::shows(entry, "Not allowed"));
    EXPECT_EQ(entry.text_utf8(12, 25, 30), kPrompt30);
    EXPECT_EQ(entry.text_utf8(13, 25, 30), c.entry + std::string(30 - c.entry.size(), ' '));
    EXPECT_EQ(entry.cursor_col(), 25 + static_cast<int>(c.entry.size()));
    EXPECT_EQ(r.start_file("choice1.bat"), "choice2 " + c.typed + "\x1a");
    EXPECT_EQ(r.item(1, 1)->LASTARGS, padded(c.typed));
  }
}

TEST(Arguments, EverythingElsePassesUnchanged) {
  for (const std::string typed : {"D: \"my file\" /q=1;x", "f\x81r (a) [b] {c} $d #e !f", "*.*"}) {
    test::RunnerRig r;
    r.build(prompting_set());
    r.platform().key(key::kEnter);
    r.platform().type(typed);
    r.platform().key(key::kEnter);
    ASSERT_EQ(r.run({"sales"}), 0) << typed;
    EXPECT_EQ(r.start_file("choice1.bat"), "choice2 " + typed + "\x1a");
    EXPECT_EQ(r.item(1, 1)->LASTARGS, padded(typed));
  }
}

}  // namespace
}  // namespace qv
