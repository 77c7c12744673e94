// vrx itself on a pseudo-terminal, as a user's terminal shows it: Ctrl-C at
// the entries, colour by terminal type, terminals that cannot address the
// cursor, and the screen centred on a larger terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "runner/handoff.h"
#include "support/pty_process.h"
#include "support/runner_rig.h"

namespace qv {
namespace {

using test::PtyProcess;
using test::VtScreen;

MenuSetDescription manners_set() {
  ItemRecord backup = test::command_item(1, 1, "Backup", "backup %1");
  backup.ARGPROMPT = "Target drive";
  backup.LASTARGS = "D:";
  ItemRecord payroll = test::command_item(1, 2, "Payroll", "payroll");
  payroll.PASSWORD = "Secret    ";
  MenuSetDescription spec;
  spec.items = {backup, payroll, test::command_item(1, 3, "Mail", "mail")};
  spec.titles = {test::menu_title(1, "Main")};
  return spec;
}

// The set written by the rig, and vrx started on it in a pty (by start(),
// after anything else the test writes into the set).
struct VrxRun {
  explicit VrxRun(std::map<std::string, std::string> env = {}, int rows = 25, int cols = 80,
                  const MenuSetDescription& set = manners_set())
      : env_(std::move(env)), rows_(rows), cols_(cols) {
    rig.build(set);
    env_.emplace("TERM", "xterm-256color");
    env_.emplace("LANG", "C.UTF-8");
    env_.emplace("QUORVANE_MOUSE", "0");
    env_["XDG_STATE_HOME"] = rig.start_path();
  }
  PtyProcess& start() {
    pty.emplace(PtyProcess::Options{{QV_VRX, "sales"}, rig.start_path(), env_, rows_, cols_});
    return *pty;
  }
  test::RunnerRig rig;
  std::optional<PtyProcess> pty;

 private:
  std::map<std::string, std::string> env_;
  int rows_;
  int cols_;
};

// The first column of row `r` where the ASCII `text` stands, or -1.
int col_with(const VtScreen& vt, int cols, int r, std::string_view text) {
  for (int c = 0; c + static_cast<int>(text.size()) <= cols; ++c) {
    int i = 0;
    while (i < static_cast<int>(text.size()) &&
           vt.at(r, c + i).ch == static_cast<char32_t>(text[static_cast<size_t>(i)]))
      ++i;
    if (i == static_cast<int>(text.size())) return c;
  }
  return -1;
}

// The first row that shows `text`, or -1.
int row_with(const VtScreen& vt, int rows, const std::string& text) {
  for (int r = 0; r < rows; ++r)
    if (vt.text(r).find(text) != std::string::npos) return r;
  return -1;
}
auto showing(const std::string& text, int rows = 25) {
  return [text, rows](const VtScreen& vt) { return row_with(vt, rows, text) >= 0; };
}
auto not_showing(const std::string& text) {
  return [text](const VtScreen& vt) { return row_with(vt, 25, text) < 0; };
}

// The colour numbers of every SGR sequence in `out` (30-49, 90-107).
std::vector<int> colour_codes(const std::string& out) {
  std::vector<int> codes;
  for (size_t i = out.find("\x1b["); i != std::string::npos; i = out.find("\x1b[", i + 1)) {
    size_t j = i + 2;
    while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';')) ++j;
    if (j >= out.size() || out[j] != 'm') continue;
    int n = 0;
    for (size_t k = i + 2; k <= j; ++k) {
      if (out[k] >= '0' && out[k] <= '9') {
        n = n * 10 + (out[k] - '0');
        continue;
      }
      if ((n >= 30 && n <= 49) || (n >= 90 && n <= 107)) codes.push_back(n);
      n = 0;
    }
  }
  return codes;
}

TEST(VrxOnATerminal, CtrlCAtTheArgumentPromptRunsNothingAndRemembersNothing) {
  VrxRun run;
  // Read before vrx starts: it holds the tables exclusively while it runs.
  const std::string offered = run.rig.item(1, 1)->LASTARGS;
  ASSERT_TRUE(run.start().started());
  ASSERT_TRUE(run.pty->wait_for(showing("Backup")));
  run.pty->type("\r");
  ASSERT_TRUE(run.pty->wait_for(showing("Target drive")));
  run.pty->type("E:\x03");
  ASSERT_TRUE(run.pty->wait_for(not_showing("Target drive")));
  run.pty->type("\x1b");  // Esc at the top menu leaves
  const int status = run.pty->wait();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(run.rig.start_file("choice1.bat"), leave_batch("SALES") + "\x1a");
  EXPECT_FALSE(run.rig.start_file("choice2.bat").has_value());
  EXPECT_EQ(run.rig.item(1, 1)->LASTARGS, offered);
}

// A character with no CP437 form, sent as UTF-8, is refused with a notice at
// the argument prompt: first it replaces the offered text (an Enter after
// the notice runs nothing remembered), later it keeps what was typed.
TEST(VrxOnATerminal, ACharacterWithNoFormHereIsRefusedAtTheArgumentPrompt) {
  struct Case {
    const char* before;
    const char* after;
    const char* typed;
  };
  const Case cases[] = {{"\xe2\x82\xac", "\r", ""},               // €
                        {"E:\xf0\x9f\x98\x80", "x\r", "E:x"},     // 😀
                        {"\xe4\xb8\xad\xe6\x96\x87", "\r", ""}};  // 中文
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    VrxRun run;
    ASSERT_TRUE(run.start().started());
    ASSERT_TRUE(run.pty->wait_for(showing("Backup")));
    run.pty->type("\r");
    ASSERT_TRUE(run.pty->wait_for(showing("Target drive")));
    run.pty->type(c.before);
    ASSERT_TRUE(run.pty->wait_for(showing("Not allowed: < > | & ^ %")));
    ASSERT_TRUE(run.pty->wait_for(not_showing("Not allowed")));
    EXPECT_TRUE(showing("Target drive")(run.pty->screen()));
    run.pty->type(c.after);
    const int status = run.pty->wait();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(run.rig.start_file("choice1.bat"), std::string("choice2 ") + c.typed + "\x1a");
    EXPECT_EQ(run.rig.item(1, 1)->LASTARGS,
              std::string(c.typed) + std::string(100 - std::string(c.typed).size(), ' '));
  }
}

TEST(VrxOnATerminal, CtrlCAtThePasswordBoxClosesItAndNothingRuns) {
  VrxRun run;
  // Read before vrx starts: it holds the tables exclusively while it runs.
  const std::string offered = run.rig.item(1, 1)->LASTARGS;
  ASSERT_TRUE(run.start().started());
  ASSERT_TRUE(run.pty->wait_for(showing("Payroll")));
  run.pty->type("\x1b[B\r");
  ASSERT_TRUE(run.pty->wait_for(showing("Enter password")));
  run.pty->type("Secret\x03");  // the right password, then Ctrl-C
  ASSERT_TRUE(run.pty->wait_for(not_showing("Enter password")));
  EXPECT_TRUE(not_showing("Incorrect password")(run.pty->screen()));
  // A wrong-password notice would take this Esc, and vrx would not end.
  run.pty->type("\x1b");
  const int status = run.pty->wait();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(run.rig.start_file("choice1.bat"), leave_batch("SALES") + "\x1a");
  EXPECT_FALSE(run.rig.start_file("choice2.bat").has_value());
  EXPECT_EQ(run.rig.item(1, 1)->LASTARGS, offered);
}

// Without colour the highlight is reverse video and no colour code goes out;
// a colour terminal, for contrast, shows it black on yellow.
TEST(VrxOnATerminal, ColourByTerminalType) {
  struct Case {
    const char* term;
    bool colour;
  };
  for (const Case& c : {Case{"vt100", false}, Case{"xterm-256color", true}}) {
    SCOPED_TRACE(c.term);
    VrxRun run(std::map<std::string, std::string>{{"TERM", c.term}});
    ASSERT_TRUE(run.start().started());
    ASSERT_TRUE(run.pty->wait_for(showing("Mail")));
    const VtScreen vt = run.pty->screen();
    ASSERT_TRUE(vt.errors().empty()) << vt.errors().front();
    const int row = row_with(vt, 25, "Backup");
    ASSERT_GE(row, 0);
    const int col = col_with(vt, 80, row, "Backup");
    const VtScreen::Cell& highlighted = vt.at(row, col);
    const VtScreen::Cell& plain = vt.at(row_with(vt, 25, "Mail"), col);
    EXPECT_EQ(colour_codes(run.pty->output()).empty(), !c.colour);
    if (c.colour) {
      EXPECT_EQ(highlighted.bg, 103);
      EXPECT_EQ(highlighted.fg, 30);
    } else {
      EXPECT_TRUE(highlighted.reverse);
      EXPECT_FALSE(plain.reverse);
      EXPECT_TRUE(plain.bold);  // bright white on black
    }
    run.pty->type("\x1b");
    EXPECT_TRUE(WIFEXITED(run.pty->wait()));
  }
}

// Every path below `dir`, sorted.
std::set<std::string> names_below(const std::string& dir) {
  std::set<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    out.insert(e.path().string());
  return out;
}

// TERM unset, empty, dumb or unknown: one line on the terminal, not one
// escape sequence, status 2; the driver ends the same way (its runner says
// it), and so does the editor, before it takes the set's lock.
TEST(VrxOnATerminal, ATerminalThatCannotAddressTheCursorIsRefused) {
  struct Case {
    const char* term;  // nullptr: unset
    const char* says;
  };
  const Case cases[] = {
      {nullptr, "not set"}, {"", "not set"}, {"dumb", "dumb"}, {"unknown", "unknown"}};
  struct Program {
    const char* path;
    const char* speaker;
  };
  for (const Program p :
       {Program{QV_VRX, "vrx"}, Program{QV_MENU, "vrx"}, Program{QV_VRXEDIT, "vrxedit"}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(p.path) + ", " + (c.term ? c.term : "unset"));
      test::RunnerRig rig;
      rig.build(manners_set());
      const auto before = names_below(rig.start_path());
      std::map<std::string, std::string> env{{"LANG", "C.UTF-8"}, {"QUORVANE_VRX", QV_VRX}};
      if (c.term) env["TERM"] = c.term;
      std::vector<std::string> argv{p.path, "sales"};
      PtyProcess pty(PtyProcess::Options{argv, rig.start_path(), env});
      ASSERT_TRUE(pty.started());
      const int status = pty.wait();
      ASSERT_TRUE(WIFEXITED(status)) << status;
      EXPECT_EQ(WEXITSTATUS(status), 2);
      EXPECT_EQ(pty.output(), std::string(p.speaker) +
                                  ": a full-screen terminal is needed (TERM is " + c.says +
                                  ")\r\n");
      EXPECT_EQ(names_below(rig.start_path()), before);  // no hand-off file, no lock
    }
  }
}

// A batch directory that the driver would refuse to run batches from is
// refused before the first screen: one line, status 2, and nothing written
// into it.
TEST(VrxOnATerminal, ABatchDirectoryTheDriverWouldRefuseGetsNoBatch) {
  struct Case {
    const char* what;
    std::function<std::string(const test::RunnerRig&)> make;  // the directory
    const char* reason;
    bool needs_root;
  };
  const std::vector<Case> cases = {
      {"open to all, as /tmp",
       [](const test::RunnerRig& r) {
         const std::string d = r.f.tmp.mkdir("shared");
         ::chmod(d.c_str(), 01777);
         return d;
       },
       "others can write it", false},
      {"open to the group",
       [](const test::RunnerRig& r) {
         const std::string d = r.f.tmp.mkdir("group");
         ::chmod(d.c_str(), 0770);
         return d;
       },
       "others can write it", false},
      {"a link to a private directory",
       [](const test::RunnerRig& r) {
         const std::string d = r.f.tmp.mkdir("private");
         ::chmod(d.c_str(), 0700);
         EXPECT_EQ(::symlink(d.c_str(), r.f.tmp.at("link").c_str()), 0);
         return r.f.tmp.at("link");
       },
       "symbolic link", false},
      {"another user's",
       [](const test::RunnerRig& r) {
         const std::string d = r.f.tmp.mkdir("theirs");
         ::chmod(d.c_str(), 0755);
         EXPECT_EQ(::chown(d.c_str(), 65534, 65534), 0);
         return d;
       },
       "belongs to another user", true},
      {"missing", [](const test::RunnerRig& r) { return r.f.tmp.at("missing"); },
       "No such file or directory", false},
  };
  for (const Case& c : cases) {
    if (c.needs_root && ::geteuid() != 0) continue;
    SCOPED_TRACE(c.what);
    test::RunnerRig rig;
    rig.build(manners_set());
    const std::string dir = c.make(rig);
    std::map<std::string, std::string> env{
        {"TERM", "xterm"}, {"LANG", "C.UTF-8"}, {"QUORVANE_BATCHDIR", dir}};
    PtyProcess pty(PtyProcess::Options{{QV_VRX, "sales"}, rig.start_path(), env});
    ASSERT_TRUE(pty.started());
    const int status = pty.wait();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 2);
    const std::string& out = pty.output();
    EXPECT_EQ(out.rfind("vrx: ", 0), 0u) << out;
    EXPECT_NE(out.find(dir + ": "), std::string::npos) << out;
    EXPECT_NE(out.find(c.reason), std::string::npos) << out;
    EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line: " << out;
    EXPECT_FALSE(
        rig.f.tmp.exists(std::string(dir.substr(rig.f.tmp.path().size() + 1)) + "/choice1.bat"));
  }
}

// vrx started without the driver, whose batch cannot be written and whose
// old batch cannot be removed, must not end as if the hand-off were done:
// whoever runs choice1.bat next would run the old command.
TEST(VrxOnATerminal, AHandOffThatCannotBeWrittenEndsWithStatusOne) {
  test::RunnerRig rig;
  rig.build(manners_set());
  const std::string batch = rig.f.tmp.mkdir("batch");
  ::chmod(batch.c_str(), 0700);
  // An old choice1.bat that can be neither replaced nor removed.
  rig.f.tmp.write("batch/choice1.bat/keep", "echo STALE");
  std::map<std::string, std::string> env{{"TERM", "xterm"},
                                         {"LANG", "C.UTF-8"},
                                         {"QUORVANE_MOUSE", "0"},
                                         {"QUORVANE_BATCHDIR", batch},
                                         {"XDG_STATE_HOME", rig.start_path()}};
  PtyProcess pty(PtyProcess::Options{{QV_VRX, "sales"}, rig.start_path(), env});
  ASSERT_TRUE(pty.started());
  ASSERT_TRUE(pty.wait_for(showing("Backup")));
  pty.type("\x1b");  // Esc at the top menu leaves
  const int status = pty.wait();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string& out = pty.output();
  const size_t last = out.rfind("vrx: ");
  ASSERT_NE(last, std::string::npos) << out;
  const std::string line = out.substr(last);
  EXPECT_NE(line.find(batch + "/choice1.bat"), std::string::npos) << line;
  EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line: " << line;
}

// Every cell outside the 80 x 25 screen at (top, left) is blank in the
// terminal's default colours.
void expect_clean_margin(const VtScreen& vt, int rows, int cols, int top, int left) {
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      if (r >= top && r < top + 25 && c >= left && c < left + 80) continue;
      const VtScreen::Cell& cell = vt.at(r, c);
      ASSERT_TRUE(cell.ch == U' ' && cell.bg == 49 && !cell.reverse) << r << "," << c;
    }
}

TEST(VrxOnATerminal, ALargerTerminalShowsTheScreenCentredAfterEveryResize) {
  VrxRun run({}, 40, 120);
  ASSERT_TRUE(run.start().started());
  // The last cell a frame draws is the bottom-right corner; wait for it so
  // that a frame split over several reads is seen whole.
  ASSERT_TRUE(run.pty->wait_for(
      [](const VtScreen& s) { return s.at(30, 98).ch == U'╝' && row_with(s, 40, "Mail") >= 0; }));
  VtScreen vt = run.pty->screen();
  ASSERT_TRUE(vt.errors().empty()) << vt.errors().front();
  // The screen frame's top-left corner is at (1, 1) of the screen.
  EXPECT_EQ(vt.at(8, 21).ch, U'╔');
  EXPECT_EQ(vt.at(8, 20).bg, 44);  // column 0 of the screen: blank in the frame colour
  EXPECT_EQ(vt.at(30, 98).ch, U'╝');
  expect_clean_margin(vt, 40, 120, 7, 20);

  run.pty->resize(30, 100);
  ASSERT_TRUE(run.pty->wait_for([](const VtScreen& s) {
    return s.at(3, 11).ch == U'╔' && s.at(25, 88).ch == U'╝' && row_with(s, 30, "Mail") >= 0;
  }));
  vt = run.pty->screen();
  EXPECT_EQ(vt.at(25, 88).ch, U'╝');
  expect_clean_margin(vt, 30, 100, 2, 10);
  run.pty->type("\x1b");
  EXPECT_TRUE(WIFEXITED(run.pty->wait()));
}

TEST(VrxOnATerminal, TheMarginStaysCleanOnTheFatalErrorScreen) {
  VrxRun run({}, 40, 120);
  std::string garbage;
  for (int i = 0; i < 2048; ++i) garbage.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
  run.rig.f.tmp.write(run.rig.start + "/" + run.rig.set + "/vrx.ntx", garbage);
  ASSERT_TRUE(run.start().started());
  ASSERT_TRUE(run.pty->wait_for(showing("Please call your system administrator", 40)));
  const VtScreen vt = run.pty->screen();
  ASSERT_TRUE(vt.errors().empty()) << vt.errors().front();
  expect_clean_margin(vt, 40, 120, 7, 20);
}

TEST(VrxOnATerminal, TheMarginStaysCleanWhileTheScreenSaverRuns) {
  VrxRun run({}, 40, 120);
  run.rig.write_settings({test::number_setting("XINACTMINS", 0.002)});  // about 2 ticks
  ASSERT_TRUE(run.start().started());
  ASSERT_TRUE(run.pty->wait_for(showing("Screen Saver Activated", 40)));
  const VtScreen vt = run.pty->screen();
  ASSERT_TRUE(vt.errors().empty()) << vt.errors().front();
  expect_clean_margin(vt, 40, 120, 7, 20);
  EXPECT_EQ(vt.at(7, 20).bg, 40);  // the saver's black screen
}

// A top menu with a submenu first, and a submenu of two commands.
MenuSetDescription nested_set() {
  MenuSetDescription spec;
  spec.items = {test::submenu_item(1, 1, "Tools", 2), test::command_item(1, 2, "Alpha", "alpha"),
                test::command_item(1, 3, "Word", "word"),
                test::command_item(2, 1, "Inner one", "inner1"),
                test::command_item(2, 2, "Inner two", "inner2")};
  spec.titles = {test::menu_title(1, "Main"), test::menu_title(2, "Tools")};
  return spec;
}

// Keys typed quickly arrive in one read: an Esc followed by a cursor key,
// Enter or a letter is Esc and then that key, never one Alt key.
TEST(VrxOnATerminal, EscAndTheKeysAfterItInOneWriteAllAct) {
  struct Case {
    const char* keys;  // typed in the submenu, in one write
    const char* handed_off;
  };
  const Case cases[] = {
      {"\x1b\x1b[B\r", "alpha\x1a"},     // Esc, Down, Enter
      {"\x1b[B\x1b\r\r", "inner1\x1a"},  // Down, Esc, Enter (Tools again), Enter
      {"\x1bw\r", "word\x1a"},           // Esc, the letter jump, Enter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.keys)));
    VrxRun run({}, 25, 80, nested_set());
    ASSERT_TRUE(run.start().started());
    ASSERT_TRUE(run.pty->wait_for(showing("Alpha")));
    run.pty->type("\r");
    ASSERT_TRUE(run.pty->wait_for(showing("Inner one")));
    run.pty->type(c.keys);
    const int status = run.pty->wait();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(run.rig.start_file("choice1.bat"), std::string(c.handed_off));
  }
}

// In the text viewer, a page down, Esc and Down in one burst: the page is
// turned, the viewer is left, and the highlight moves on in the menu.
TEST(VrxOnATerminal, PgDnEscAndDownInOneBurstLeaveTheViewer) {
  std::string text;
  for (int i = 1; i <= 60; ++i) text += "Line " + std::to_string(i) + "\r\n";
  MenuSetDescription spec;
  spec.items = {test::text_item(1, 1, "Guide", text, 30, 30),
                test::command_item(1, 2, "Alpha", "alpha")};
  spec.titles = {test::menu_title(1, "Main")};
  VrxRun run({}, 25, 80, spec);
  ASSERT_TRUE(run.start().started());
  ASSERT_TRUE(run.pty->wait_for(showing("Alpha")));
  run.pty->type("\r");
  ASSERT_TRUE(run.pty->wait_for(showing("Esc when finished")));
  run.pty->type("\x1b[6~\x1b\x1b[B");
  ASSERT_TRUE(run.pty->wait_for(not_showing("Esc when finished")));
  run.pty->type("\r");
  const int status = run.pty->wait();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(run.rig.start_file("choice1.bat"), std::string("alpha\x1a"));
}

// Mouse reports that arrive in one read move the highlight as far as the
// same reports sent one by one: at the feed rate of 2, 15 motion reports are
// five translated motions, the first of which is held back.
TEST(VrxOnATerminal, MotionReportsInOneWriteCountAsIfSentOneByOne) {
  MenuSetDescription spec;
  for (int i = 1; i <= 8; ++i)
    spec.items.push_back(
        test::command_item(1, i, "Item " + std::to_string(i), "run" + std::to_string(i)));
  spec.titles = {test::menu_title(1, "Main")};
  std::vector<std::string> reports;
  for (int row = 3; row <= 18; ++row)  // the first only fixes the position
    reports.push_back("\x1b[<35;40;" + std::to_string(row) + "M");
  for (bool one_write : {true, false}) {
    SCOPED_TRACE(one_write ? "one write" : "one by one");
    VrxRun run({{"QUORVANE_MOUSE", "1"}}, 25, 80, spec);
    ASSERT_TRUE(run.start().started());
    ASSERT_TRUE(run.pty->wait_for(showing("Item 8")));
    ASSERT_TRUE(run.pty->read_until("\x1b[?1003h"));
    std::string all;
    for (const std::string& r : reports) {
      if (one_write) {
        all += r;
        continue;
      }
      run.pty->type(r);
      ::usleep(30000);
    }
    run.pty->type(all + "\r");
    const int status = run.pty->wait();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(run.rig.start_file("choice1.bat"), std::string("run5\x1a"));
  }
}

// A 300-character paste at the argument prompt: the field takes what fits,
// as typing does (the last position takes each character past the end), and
// the Enter after the paste hands the command off.
TEST(VrxOnATerminal, TheEnterAfterALongPasteAtTheArgumentPromptHandsOff) {
  std::string text;
  for (int i = 0; i < 300; ++i) text.push_back(static_cast<char>('a' + (i * 7) % 26));
  const std::string kept = text.substr(0, 99) + text.back();  // the field holds 100
  for (bool bracketed : {true, false}) {
    SCOPED_TRACE(bracketed ? "pasted" : "typed in one burst");
    VrxRun run;
    ASSERT_TRUE(run.start().started());
    ASSERT_TRUE(run.pty->wait_for(showing("Backup")));
    run.pty->type("\r");
    ASSERT_TRUE(run.pty->wait_for(showing("Target drive")));
    run.pty->type(bracketed ? "\x1b[200~" + text + "\x1b[201~\r" : text + "\r");
    const int status = run.pty->wait();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(run.rig.start_file("choice1.bat"), "choice2 " + kept + "\x1a");
    EXPECT_EQ(run.rig.item(1, 1)->LASTARGS, kept);
  }
}

}  // namespace
}  // namespace qv
