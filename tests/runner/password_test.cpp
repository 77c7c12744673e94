// Password-protected items: the exact comparison, the notice for a wrong
// password, and a password that never reaches the screen.
#include <gtest/gtest.h>

#include "platform/keys.h"
#include "runner/handoff.h"
#include "support/runner_rig.h"

namespace qv {
namespace {

ItemRecord with_password(ItemRecord item, std::string password) {
  item.PASSWORD = std::move(password);
  return item;
}

MenuSetDescription guarded_set() {
  MenuSetDescription spec;
  spec.items = {with_password(test::command_item(1, 1, "Payroll", "payroll"), "Secret    "),
                with_password(test::submenu_item(1, 2, "Admin", 2), "ab        "),
                with_password(test::command_item(1, 3, "Vault", "vault"), "Zq1234567x"),
                with_password(test::command_item(1, 4, "Open", "open"), "          "),
                test::command_item(2, 1, "Inner", "inner")};
  spec.titles = {test::menu_title(1, "Main"), test::menu_title(2, "Admin")};
  return spec;
}

void press_down(test::RunnerRig& r, int times) {
  for (int i = 0; i < times; ++i) r.platform().key(key::kDown);
}

TEST(Password, OnlyTheExactTextOpensTheItem) {
  struct Case {
    int item;             // 1-based position in Main
    std::string typed;    // the keys typed into the password field
    std::string choice1;  // what the run hands off
  };
  const std::string leave = leave_batch("SALES") + "\x1a";
  const std::vector<Case> cases = {
      {1, "Secret", "payroll\x1a"},
      {1, "secret", leave},  // another case
      {1, "SECRET", leave},
      {1, "Secre", leave},               // shorter
      {1, " Secret", leave},             // a leading blank
      {1, "Secret ", "payroll\x1a"},     // trailing blanks are part of the stored text
      {1, "Sec\x1bret", "payroll\x1a"},  // Esc does not end the entry
      {3, "Zq1234567x", "vault\x1a"},
      {3, "Zq1234567", leave},  // shorter than a password without trailing blanks
      {3, "zq1234567x", leave},
      {2, "ab", "inner\x1a"},  // a submenu behind a password
      {2, "AB", leave},        // wrong: the user stays in Main
      {4, "", "open\x1a"},     // a blank password asks nothing
  };
  for (const Case& c : cases) {
    test::RunnerRig r;
    r.build(guarded_set());
    press_down(r, c.item - 1);
    r.platform().key(key::kEnter);
    if (c.item != 4) {
      r.platform().type(c.typed);
      r.platform().key(key::kEnter);
    }
    // After a right password on the submenu: Enter picks Inner. After a
    // wrong one: Enter is eaten by the notice, then Esc leaves Main.
    r.platform().key(key::kEnter);
    r.platform().key_at(100, key::kEsc);
    ASSERT_EQ(r.run({"sales"}), 0) << c.item << " " << c.typed;
    EXPECT_EQ(r.start_file("choice1.bat"), c.choice1) << c.item << " " << c.typed;
    if (c.choice1 == leave) {
      EXPECT_EQ(r.settings().at("XCURRMENU").number, 1) << c.typed;
      EXPECT_EQ(r.settings().at("XCURRITEM").number, c.item) << c.typed;
    }
  }
}

// Ctrl-C closes the password box, even after the right password: nothing
// runs and no "Incorrect password" notice eats the next key. PgDn ends the
// entry as Enter does.
TEST(Password, TheTerminalsCtrlCClosesTheBoxAndNothingRuns) {
  const std::string leave = leave_batch("SALES") + "\x1a";
  const std::vector<std::pair<int, std::string>> cases = {{key::kTerminalCtrlC, leave},
                                                          {key::kPgDn, "payroll\x1a"}};
  for (const auto& [end_key, choice1] : cases) {
    test::RunnerRig r;
    r.build(guarded_set());
    r.platform().key(key::kEnter);
    r.platform().type("Secret");
    r.platform().key(end_key);
    r.snapshot_at(10);
    r.platform().key_at(10, key::kEsc);  // a notice would take this key
    ASSERT_EQ(r.run({"sales"}), 0) << end_key;
    EXPECT_EQ(r.start_file("choice1.bat"), choice1) << end_key;
    if (end_key != key::kTerminalCtrlC) continue;
    const ScreenBuffer& b = r.shot(10);
    EXPECT_FALSE(test::shows(b, "Incorrect password"));
    EXPECT_FALSE(test::shows(b, "Enter password"));
    EXPECT_EQ(test::row_in_attr(b, 224), "Payroll");
  }
}

// The notice stands at row 12 for up to 2 seconds (36 ticks); a key during
// that time ends it and is used up.
TEST(Password, AWrongPasswordShowsTheNoticeForUpToTwoSeconds) {
  for (uint64_t esc_at : {35u, 36u, 37u}) {
    test::RunnerRig r;
    r.build(guarded_set());
    r.platform().key(key::kEnter);
    r.platform().type("wrong");
    r.platform().key(key::kEnter);
    r.snapshot_at(30);
    r.platform().key_at(esc_at, key::kEsc);
    r.platform().key_at(500, key::kEsc);
    ASSERT_EQ(r.run({"sales"}), 0);
    const ScreenBuffer& b = r.shot(30);
    EXPECT_EQ(b.text_utf8(12, 30, 18), "Incorrect password");
    EXPECT_EQ(b.attr(12, 30), 78);
    EXPECT_EQ(b.text_utf8(11, 28, 22), "╔════════════════════╗");
    EXPECT_EQ(b.text_utf8(13, 28, 22), "╚════════════════════╝");
    EXPECT_FALSE(test::shows(b, "Enter password"));
    const bool eaten = esc_at <= 36;
    EXPECT_EQ(r.platform().now(), eaten ? 500u : esc_at) << esc_at;
    EXPECT_EQ(r.start_file("choice1.bat"), leave_batch("SALES") + "\x1a");
  }
}

TEST(Password, TheTypedCharactersNeverReachTheScreen) {
  for (bool colour : {true, false}) {
    test::RunnerRig r;
    r.build(guarded_set());
    r.platform().set_color(colour);
    r.platform().record_frames(true);
    r.platform().key_at(5, key::kEnter);
    const std::string typed = "Secret";
    for (size_t i = 0; i < typed.size(); ++i) {
      r.snapshot_at(10 + 10 * i);
      r.platform().key_at(10 + 10 * i, static_cast<unsigned char>(typed[i]));
    }
    r.snapshot_at(80);
    r.platform().key_at(80, key::kEnter);
    ASSERT_EQ(r.run({"sales"}), 0);
    EXPECT_EQ(r.start_file("choice1.bat"), std::string("payroll\x1a"));
    for (const ScreenBuffer& frame : r.platform().frames())
      for (const char* piece : {"Se", "ec", "cr", "re", "et"})
        EXPECT_FALSE(test::shows(frame, piece)) << piece;
    // Item 1 of four: the box stands on row 13 - 2 + 0.
    const ScreenBuffer& b = r.shot(80);
    const int row = 11;
    EXPECT_EQ(b.text_utf8(row, 28, 14), "Enter password");
    EXPECT_EQ(b.text_utf8(row, 43, 10), std::string(10, ' '));
    const uint8_t field = colour ? 68 : 0;  // foreground = background
    for (int col = 43; col <= 52; ++col) EXPECT_EQ(b.attr(row, col), field) << col;
    EXPECT_EQ(b.attr(row, 28), colour ? 78 : r.pub().MSTDCLR);
    // The frame two columns outside the text area: 27..53 in colour, 27..51 without.
    const int right = colour ? 55 : 53;
    EXPECT_EQ(b.text_utf8(row - 1, 25, 1), "╔");
    EXPECT_EQ(b.text_utf8(row - 1, right, 1), "╗");
    EXPECT_EQ(b.attr(row - 1, 25), colour ? 79 : r.pub().MMFRAMECLR);
    EXPECT_FALSE(b.cursor_visible());
    // The cursor still moves through the field: after six characters it is
    // at column 43 + 6.
    EXPECT_EQ(b.cursor_row(), row);
    EXPECT_EQ(b.cursor_col(), 49);
  }
}

}  // namespace
}  // namespace qv
