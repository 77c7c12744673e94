// The menu editor on the headless platform: the edit-mode screen, each
// command's result in the published tables, refusals, the lock, damaged
// sets, signals, and a long random run after which every step checks clean.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "editor_rig.h"
#include "formats/dbf.h"
#include "platform/keys.h"
#include "sets/publish.h"
#include "support/pty_process.h"
#include "support/screen_picture.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

constexpr char kCtrlW = 23;
constexpr char kEsc = 27;
const std::string kEnter = "\r";
const std::string kUp(1, static_cast<char>(key::kUp));
const std::string kDown(1, static_cast<char>(key::kDown));

std::string ctrl_w() { return std::string(1, kCtrlW); }
std::string esc() { return std::string(1, kEsc); }

// The keys that add a command item after the highlighted one.
std::string add_command(const std::string& text, const std::string& command,
                        const std::string& help = "") {
  return "/a" + text + kEnter + help + kEnter + "1" + kEnter + kEnter + kEnter + kEnter + command +
         ctrl_w() + ctrl_w();
}
std::string add_submenu(const std::string& text) {
  return "/a" + text + kEnter + kEnter + "2" + ctrl_w();
}

// A set of one menu with the items `names` (command items), written by the
// editor itself from a new set.
void build_with_editor(EditorRig& rig, const std::vector<std::string>& names, uint64_t& t) {
  rig.type_at(t++, "Y");
  for (const std::string& n : names) rig.type_at(t++, add_command(n, "run " + n));
}

// The rows of a screen, for a failure message.
std::string screen_rows(const ScreenBuffer& b) {
  std::string out;
  for (int r = 0; r < 25; ++r) out += b.text_utf8(r, 0, 80) + "\n";
  return out;
}

// --- The screen ---

// The editor's screen: the frame in rows 0-22, columns 1-78, the date and
// the clock on its top line and the set name ending at 76 on its bottom
// line; the menu window one row higher than the runner puts it (_TOP is
// 11 - 10 / 2 for two items without help, the title on _TOP + 2); on rows 23
// and 24 in the command colour the editor's title, "Current menu set: " and
// the name ending at 77, and the hints, which differ in a submenu.
const char* const kEditTopMenuPicture = R"(
 ╔═ March 7, 1991 ═════════════════════════════════════════════════  9:41 am ═╗
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                ╔═══════════╗                               ║
 ║                                ║ Main menu ║                               ║
 ║                                ╟───────────╢                               ║
 ║                                ║           ║                               ║
 ║                                ║  Alpha    ║                               ║
 ║                                ║  Tools    ║                               ║
 ║                                ║           ║                               ║
 ║                                ╚═══════════╝                               ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ╚══════════════════════════════════════════════════════════════════════ NEW ═╝
  QUORVANE 1.1                                           Current menu set: NEW
  <<< Press / for commands, Enter to go to a submenu, Arrow keys to select >>>
)";
const char* const kEditTopMenuAttrs = R"(
...ddddddddddddddd.................................................dddddddddd...
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
...............................wwwwwwwwwwwwwwwwwww..............................
...............................wwwwwwwwwwwwwwwwwwwss............................
...............................wwwwtttttttttttwwwwss............................
...............................wwwwwwwwwwwwwwwwwwwss............................
...............................wwwwwwwwwwwwwwwwwwwss............................
...............................wwwwwhhhhhhhhhwwwwwss............................
...............................wwwwwwwwwwwwwwwwwwwss............................
...............................wwwwwwwwwwwwwwwwwwwss............................
...............................wwwwwwwwwwwwwwwwwwwss............................
...............................wwwwwwwwwwwwwwwwwwwss............................
.................................sssssssssssssssssss............................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
........................................................................ddddd...
cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc
cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc
)";
// The new, empty menu 2, titled with the text of the item that opens it.
const char* const kEditSubmenuPicture = R"(
 ╔═ March 7, 1991 ═════════════════════════════════════════════════  9:41 am ═╗
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                 ╔════════════════════════════════════════╗                 ║
 ║                 ║                 Tools                  ║                 ║
 ║                 ╟────────────────────────────────────────╢                 ║
 ║                 ║                                        ║                 ║
 ║                 ║  Empty menu - Press /A to add an item  ║                 ║
 ║                 ║                                        ║                 ║
 ║                 ╚════════════════════════════════════════╝                 ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ║                                                                            ║
 ╚══════════════════════════════════════════════════════════════════════ NEW ═╝
  QUORVANE 1.1                                           Current menu set: NEW
  <<< Press / for commands, Enter to go to a submenu, Esc for previous menu>>>
)";
const char* const kEditSubmenuAttrs = R"(
...ddddddddddddddd.................................................dddddddddd...
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww................
................wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwss..............
................wwwwttttttttttttttttttttttttttttttttttttttttwwwwss..............
................wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwss..............
................wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwss..............
................wwwwwhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhwwwwwss..............
................wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwss..............
................wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwss..............
................wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwss..............
..................ssssssssssssssssssssssssssssssssssssssssssssssss..............
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
........................................................................ddddd...
cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc
cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc
)";

TEST(VrxeditScreen, EditModeMapOfTheTopMenuAndASubmenu) {
  EditorRig rig;
  uint64_t t = 1;
  build_with_editor(rig, {"Alpha"}, t);
  rig.type_at(t++, add_submenu("Tools"));
  rig.type_at(t++, kUp + kEnter);  // a command item: picking it does nothing here
  rig.snapshot_at(100);
  rig.type_at(100, kDown + kEnter);  // into the new, empty menu 2
  rig.snapshot_at(200);
  rig.type_at(200, esc() + "/q");
  ASSERT_EQ(rig.run(), 0) << rig.error;
  EXPECT_FALSE(rig.runner.start_file("choice1.bat"));
  // The screen's, the date's and the command colour as the settings give
  // them; the colours of a new menu's window: frame and items, title, the
  // picked item, the shadow.
  const Publics& p = rig.pub();
  const AttrLegend legend = {{'.', uint8_t(p.GFRAMECLR)},
                             {'d', uint8_t(p.GDATECLR)},
                             {'c', uint8_t(p.GSTDCOMMCL)},
                             {'w', 63},
                             {'t', 62},
                             {'h', 224},
                             {'s', 8}};
  EXPECT_TRUE(shows_picture(rig.shot(100), kEditTopMenuPicture, kEditTopMenuAttrs, legend));
  EXPECT_TRUE(shows_picture(rig.shot(200), kEditSubmenuPicture, kEditSubmenuAttrs, legend));
}

TEST(VrxeditScreen, CommandBoxOpensOnSlashAndClosesOnEsc) {
  EditorRig rig;
  rig.type_at(1, "Y");
  rig.type_at(2, "/");
  rig.snapshot_at(3);
  rig.type_at(3, esc());
  rig.snapshot_at(4);
  rig.type_at(4, "/q");
  ASSERT_EQ(rig.run(), 0) << rig.error;
  for (const std::string& c : edit::command_names()) EXPECT_TRUE(shows(rig.shot(3), c)) << c;
  EXPECT_FALSE(shows(rig.shot(4), "Add an item"));
  EXPECT_TRUE(shows(rig.shot(4), "Empty menu - Press /A to add an item"));
}

// --- The scenario of a new user ---

TEST(VrxeditScenario, NewSetTwoItemsAndTheRunnerHandsOffTheCommand) {
  EditorRig rig;
  rig.type_at(1, "Y");
  rig.type_at(2,
              "/a"
              "Hello item" +
                  kEnter + "Says hello" + kEnter + "1" + kEnter + kEnter + kEnter + kEnter +
                  "echo hello" + ctrl_w() + ctrl_w());
  rig.at(50, [&] { EXPECT_EQ(rig.faults(), std::vector<std::string>{}); });
  rig.type_at(50,
              "/a"
              "Tools" +
                  kEnter + "More tools" + kEnter + "2" + ctrl_w());
  rig.at(100, [&] { EXPECT_EQ(rig.faults(), std::vector<std::string>{}); });
  rig.type_at(100, "/q");
  ASSERT_EQ(rig.run(), 0) << rig.error;

  const auto hello = rig.item(1, 1);
  ASSERT_TRUE(hello);
  EXPECT_EQ(hello->NAME.substr(0, 10), "Hello item");
  EXPECT_EQ(hello->HELPMSG.substr(0, 10), "Says hello");
  EXPECT_EQ(hello->ITEMTYPE, 1);
  EXPECT_EQ(hello->DOSCOMMAND, "echo hello");
  const auto tools = rig.item(1, 2);
  ASSERT_TRUE(tools);
  EXPECT_EQ(tools->ITEMTYPE, 2);
  EXPECT_EQ(tools->SUBMENUNUM, 2);
  ASSERT_TRUE(rig.title(2));
  EXPECT_EQ(rig.title(2)->TITLE.substr(0, 6), "Tools ");
  // The new menu takes the colours of the menu it was made from.
  EXPECT_EQ(rig.title(2)->FMFRAMECLR, rig.title(1)->FMFRAMECLR);
  EXPECT_EQ(rig.title(2)->FMMENHCLR, rig.title(1)->FMMENHCLR);
  EXPECT_FALSE(fs::exists(rig.runner.start_path(".NEW.edit")));  // the working copy is gone

  rig.restart();
  rig.platform().type_at(1, kEnter);
  EXPECT_EQ(rig.runner.run({"NEW", "x"}), 0);
  EXPECT_EQ(rig.runner.start_file("choice1.bat"), std::optional<std::string>("echo hello\x1A"));
}

// The memo editor takes a command without word wrap: a command wider than
// its window stays one line, and only Enter starts another.
TEST(VrxeditScenario, ALongCommandStaysOneLine) {
  EditorRig rig;
  const std::string longer = "echo " + std::string(150, 'x');
  rig.type_at(1, "Y");
  rig.type_at(2, add_command("Long", longer + kEnter + "echo two"));
  rig.type_at(50, "/q");
  ASSERT_EQ(rig.run(), 0) << rig.error;
  EXPECT_EQ(rig.item(1, 1)->DOSCOMMAND, longer + "\r\necho two");
}

// The editor on a terminal: 2,000 characters and Ctrl-W in one write (a
// long paste, as fast as a terminal sends it) reach the command memo whole
// and in order, and the Ctrl-W after them keeps the text.
TEST(VrxeditScenario, ALongBurstReachesTheCommandMemoWhole) {
  EditorRig rig;
  std::string command;
  for (int i = 0; i < 2000; ++i) command.push_back(static_cast<char>('a' + (i * 7) % 26));
  PtyProcess pty(PtyProcess::Options{{QV_VRXEDIT_BINARY, "NEW"},
                                     rig.runner.start_path(),
                                     {{"TERM", "xterm-256color"},
                                      {"LANG", "C.UTF-8"},
                                      {"QUORVANE_MOUSE", "0"},
                                      {"XDG_STATE_HOME", rig.runner.start_path()}}});
  ASSERT_TRUE(pty.started());
  auto showing = [](const std::string& text) {
    return [text](const VtScreen& vt) {
      for (int r = 0; r < 25; ++r)
        if (vt.text(r).find(text) != std::string::npos) return true;
      return false;
    };
  };
  ASSERT_TRUE(pty.wait_for(showing("Create it?")));
  pty.type("Y");
  ASSERT_TRUE(pty.wait_for(showing("Empty menu")));
  pty.type("/a");
  ASSERT_TRUE(pty.wait_for(showing("Add an item")));
  pty.type("Paste\r\r1\r\r\r\r");
  ASSERT_TRUE(pty.wait_for(showing("Ctrl-W keeps the text")));
  pty.type(command + ctrl_w());
  // Back in the item form, the command's start in its field.
  ASSERT_TRUE(pty.wait_for(showing("Command          [" + command.substr(0, 52) + "]")));
  pty.type(ctrl_w());
  ASSERT_TRUE(pty.wait_for([&](const VtScreen& vt) { return !showing("Add an item")(vt); }));
  pty.type("/q");
  const int status = pty.wait();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const auto item = rig.item(1, 1);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->DOSCOMMAND, command);
}

TEST(VrxeditScenario, NoToTheQuestionCreatesNothing) {
  EditorRig rig;
  rig.type_at(1, "n");
  ASSERT_EQ(rig.run(), 0);
  EXPECT_FALSE(fs::exists(rig.set_dir()));
  // Nor a publish lock beside it: only the parent directory's own files stay.
  const fs::path parent = fs::path(rig.set_dir()).parent_path();
  for (const auto& e : fs::directory_iterator(parent))
    EXPECT_EQ(e.path().filename().string().find("NEW"), std::string::npos) << e.path();
}

// --- Each command's result in the tables ---

struct CommandCase {
  const char* what;
  int highlight;                   // item highlighted when the command starts
  std::string keys;                // the command
  std::string answer;              // keys typed later (the answers to yes/no questions)
  std::vector<std::string> names;  // menu 1 afterwards
};

TEST(VrxeditCommands, EachCommandsResultInTheItemTable) {
  const std::vector<CommandCase> cases = {
      {"add after the highlighted item", 2, add_command("New", "x"), "", {"A", "B", "New", "C"}},
      {"add after the last item", 3, add_command("New", "x"), "", {"A", "B", "C", "New"}},
      {"edit the text",
       2,
       "/e" + std::string(20, '\x07') + "Bee" + ctrl_w(),
       "",
       {"A", "Bee", "C"}},
      {"edit dropped with Esc", 2, "/eXYZ" + esc(), "", {"A", "B", "C"}},
      {"delete, yes", 1, "/d", "y", {"B", "C"}},
      {"delete, no", 1, "/d", "n", {"A", "B", "C"}},
      {"move down twice", 1, "/m" + kDown + kDown + kEnter, "", {"B", "C", "A"}},
      {"move up", 3, "/m" + kUp + kEnter, "", {"A", "C", "B"}},
      {"move put back with Esc", 1, "/m" + kDown + esc(), "", {"A", "B", "C"}},
      {"an upper-case letter picks the command too",
       3,
       "/E" + std::string(20, '\x07') + "Sea" + ctrl_w(),
       "",
       {"A", "B", "Sea"}},
      {"a slash in a field is typed", 1, add_command("a/b", "x"), "", {"A", "a/b", "B", "C"}},
      {"PgDn moves between fields and never accepts",
       1,
       "/aZed\x03\x03"
       "2" +
           ctrl_w(),
       "",
       {"A", "Zed", "B", "C"}},
  };
  for (const CommandCase& c : cases) {
    EditorRig rig;
    uint64_t t = 1;
    build_with_editor(rig, {"A", "B", "C"}, t);
    // After the adds the last item is highlighted; go to the first, then down.
    std::string go = std::string(1, static_cast<char>(key::kHome));
    for (int i = 1; i < c.highlight; ++i) go += kDown;
    // Home walks up by keys it puts behind the waiting ones: the Downs come later.
    rig.type_at(100, std::string(1, static_cast<char>(key::kHome)));
    rig.type_at(105, go.substr(1));
    rig.type_at(110, c.keys);
    if (!c.answer.empty()) rig.type_at(150, c.answer);
    rig.type_at(300, "/q");
    ASSERT_EQ(rig.run(), 0) << c.what << ": " << rig.error;
    EXPECT_EQ(rig.names(1), c.names) << c.what;
    EXPECT_EQ(rig.faults(), std::vector<std::string>{}) << c.what;
  }
}

// The terminal's Ctrl-C drops a form from any of its fields, the memo rows
// included; the PgDn key of the same code only moves (above).
TEST(VrxeditCommands, TheTerminalsCtrlCDropsTheItemForm) {
  for (const std::string& before :
       {std::string("Zed"), "Zed" + kEnter + kEnter + "1" + kEnter + kEnter + kEnter}) {
    EditorRig rig;
    uint64_t t = 1;
    build_with_editor(rig, {"A"}, t);
    rig.type_at(50, "/a" + before);
    rig.key_at(60, key::kTerminalCtrlC);
    rig.type_at(70, "/q");
    ASSERT_EQ(rig.run(), 0) << rig.error;
    EXPECT_EQ(rig.names(1), std::vector<std::string>{"A"});
  }
}

TEST(VrxeditCommands, DeletingASubmenuItemTakesTheMenusOnlyItOpensAfterASecondQuestion) {
  for (const bool second : {true, false}) {
    EditorRig rig;
    uint64_t t = 1;
    build_with_editor(rig, {"A"}, t);
    rig.type_at(t++, add_submenu("Sub"));                      // menu 2
    rig.type_at(t++, kEnter + add_submenu("Deeper") + esc());  // menu 3, inside menu 2
    rig.type_at(50, std::string(1, static_cast<char>(key::kEnd)) + "/d");
    rig.type_at(60, "y");
    rig.type_at(70, second ? "y" : "n");
    rig.type_at(100, "/q");
    ASSERT_EQ(rig.run(), 0) << rig.error;
    if (second) {
      EXPECT_EQ(rig.names(1), std::vector<std::string>{"A"});
      EXPECT_FALSE(rig.title(2));
      EXPECT_FALSE(rig.title(3));
      EXPECT_EQ(rig.names(2), std::vector<std::string>{});
    } else {
      EXPECT_EQ(rig.names(1), (std::vector<std::string>{"A", "Sub"}));
      EXPECT_EQ(rig.names(2), std::vector<std::string>{"Deeper"});
    }
    EXPECT_EQ(rig.faults(), std::vector<std::string>{}) << second;
  }
}

TEST(VrxeditCommands, ASubmenuItemMadeACommandAsksAboutTheMenusItLeavesBehind) {
  for (const bool yes : {true, false}) {
    EditorRig rig;
    uint64_t t = 1;
    build_with_editor(rig, {"A"}, t);
    rig.type_at(t++, add_submenu("Sub"));
    rig.type_at(t++, kEnter + add_command("Inside", "x") + esc());
    rig.type_at(50, "/e" + kEnter + kEnter + "1" + ctrl_w());
    rig.type_at(60, yes ? "y" : "n");
    rig.type_at(100, "/q");
    ASSERT_EQ(rig.run(), 0) << rig.error;
    EXPECT_EQ(rig.item(1, 2)->ITEMTYPE, yes ? 1 : 2);
    EXPECT_EQ(rig.names(2), yes ? std::vector<std::string>{} : std::vector<std::string>{"Inside"});
    EXPECT_EQ(rig.title(2).has_value(), !yes);
    EXPECT_EQ(rig.faults(), std::vector<std::string>{}) << yes;
  }
}

TEST(VrxeditCommands, TitleTextItemAndSettingsReachTheSet) {
  EditorRig rig;
  uint64_t t = 1;
  rig.type_at(t++, "Y");
  rig.type_at(t++, "/t" + std::string(20, '\x07') + "Office" + kEnter);
  // A text item: width and lines are computed from the display text.
  rig.type_at(t++, "/aNotes" + kEnter + kEnter + "3" + kEnter + kEnter + kEnter + "one" + kEnter +
                       "three" + ctrl_w() + ctrl_w());
  // Settings: the help text (second field) and the clock off (fifth).
  rig.type_at(t++, "/s" + kEnter + "Use the arrows" + kEnter + kEnter + kEnter + "N" + ctrl_w());
  rig.type_at(100, "/q");
  ASSERT_EQ(rig.run(), 0) << rig.error;
  EXPECT_EQ(rig.title(1)->TITLE.substr(0, 7), "Office ");
  const auto notes = rig.item(1, 1);
  ASSERT_TRUE(notes);
  EXPECT_EQ(notes->ITEMTYPE, 3);
  EXPECT_EQ(notes->DISPLAYTEX, "one\r\nthree");
  EXPECT_EQ(notes->DTWIDTH, 5);
  EXPECT_EQ(notes->DTLINES, 2);
  const auto settings = rig.runner.settings();
  EXPECT_EQ(settings.at("XUSERHELP").text, "Use the arrows");
  EXPECT_FALSE(settings.at("XDISPTIME").logical);
  EXPECT_TRUE(settings.at("XDISPDATE").logical);
  EXPECT_EQ(settings.at("XCURRMENU").number, 1);
  EXPECT_EQ(rig.faults(), std::vector<std::string>{});
}

TEST(VrxeditCommands, ColourPreviewLeavesThePublishedSetUntilAccepted) {
  for (const bool accept : {true, false}) {
    EditorRig rig;
    uint64_t t = 1;
    build_with_editor(rig, {"A"}, t);
    // Frame colour 63 -> 23 (grey on blue, used by nothing else), then the title field.
    rig.type_at(50, "/c23" + kEnter);
    rig.snapshot_at(60);
    std::optional<double> during;
    rig.at(60, [&] { during = rig.title(1)->FMFRAMECLR; });
    rig.type_at(60, accept ? ctrl_w() : esc());
    rig.snapshot_at(70);
    rig.type_at(70, "/q");
    ASSERT_EQ(rig.run(), 0) << rig.error;
    EXPECT_EQ(during, std::optional<double>(63)) << "published while previewing";
    auto cells = [](const ScreenBuffer& b) {
      int n = 0;
      for (int r = 1; r < 22; ++r)
        for (int c = 2; c < 78; ++c) n += b.attr(r, c) == 23;
      return n;
    };
    EXPECT_GT(cells(rig.shot(60)), 0) << "no preview";
    EXPECT_EQ(cells(rig.shot(70)) > 0, accept);
    EXPECT_EQ(rig.title(1)->FMFRAMECLR, accept ? 23 : 63);
  }
}

// --- Refusals ---

TEST(VrxeditRefusals, AnEmptyTextAndAHundredthItemAreRefusedWithANotice) {
  EditorRig rig;
  rig.type_at(1, "Y");
  rig.type_at(2, "/a" + ctrl_w());
  rig.snapshot_at(3);
  rig.type_at(3, " ");  // ends the notice
  rig.type_at(4, "Named" + kEnter + kEnter + "2" + ctrl_w());
  rig.type_at(50, "/q");
  ASSERT_EQ(rig.run(), 0) << rig.error;
  EXPECT_TRUE(shows(rig.shot(3), "The text may not be empty"));
  EXPECT_EQ(rig.names(1), std::vector<std::string>{"Named"});

  EditorRig full;
  full.runner.build([] {
    MenuSetDescription d;
    d.titles = {menu_title(1, "Main")};
    for (int i = 1; i <= 99; ++i)
      d.items.push_back(command_item(1, i, std::string("I").append(std::to_string(i)), "x"));
    return d;
  }());
  full.type_at(1, "/a");
  full.snapshot_at(2);
  full.type_at(2, std::string(1, 'x'));
  full.type_at(50, "/q");
  ASSERT_EQ(full.run(), 0) << full.error;
  EXPECT_TRUE(shows(full.shot(2), "A menu holds at most 99 items"));
  EXPECT_EQ(full.names(1).size(), 99u);
}

// --- The forms' manners ---

// A set of one menu: "Alpha" with a help line and the password "abc", and
// `more` command items after it.
void one_item_set(EditorRig& rig, int more = 0) {
  MenuSetDescription d;
  d.titles = {menu_title(1, "Main")};
  ItemRecord alpha = command_item(1, 1, "Alpha", "x", "Old help");
  alpha.PASSWORD = "abc";
  d.items = {alpha};
  for (int i = 1; i <= more; ++i) {
    const std::string n = (i + 1 < 10 ? "Cmd0" : "Cmd") + std::to_string(i + 1);
    d.items.push_back(command_item(1, i + 1, n, "x"));
  }
  rig.runner.build(d);
}

struct FieldCase {
  const char* what;
  std::string keys;  // typed into the item form of "Alpha"
  std::function<std::string(const ItemRecord&)> field;
  std::string expected;
};

std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Ctrl-Y empties the field under the cursor; the password shows a star per
// character and the first key typed replaces it; the help line holds as
// many characters as the table and the set text do.
TEST(VrxeditManners, FieldsOfTheItemForm) {
  auto name = [](const ItemRecord& r) { return trimmed(r.NAME); };
  auto help = [](const ItemRecord& r) { return trimmed(r.HELPMSG); };
  auto password = [](const ItemRecord& r) { return trimmed(r.PASSWORD); };
  const std::string ctrl_y(1, '\x19');
  const std::vector<FieldCase> cases = {
      {"Ctrl-Y empties the text", ctrl_y + "Beta", name, "Beta"},
      {"Ctrl-Y empties the help", kEnter + ctrl_y, help, ""},
      {"typing replaces the password", kEnter + kEnter + kEnter + "xy", password, "xy"},
      {"Ctrl-Y empties the password", kEnter + kEnter + kEnter + ctrl_y, password, ""},
      {"a help line of 70", kEnter + std::string(70, 'h'), help, std::string(70, 'h')},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.what);
    EditorRig rig("OLD");
    one_item_set(rig);
    rig.type_at(1, "/e");
    rig.snapshot_at(2);
    rig.type_at(2, c.keys + ctrl_w());
    rig.type_at(50, "/q");
    ASSERT_EQ(rig.run(), 0) << rig.error;
    ASSERT_TRUE(rig.item(1, 1));
    EXPECT_EQ(c.field(*rig.item(1, 1)), c.expected);
    // Row 10 is the Password row; its field starts after the delimiter at 21.
    EXPECT_EQ(rig.shot(2).text_utf8(10, 4, 8), "Password");
    EXPECT_EQ(rig.shot(2).text_utf8(10, 22, 10), "***       ");
  }
}

// A refused field's notice leaves every field in sight and goes with the
// next key, which acts: here it is the first letter of the text.
TEST(VrxeditManners, ANoticeCoversNoFieldAndGoesWithTheNextKey) {
  EditorRig rig;
  rig.type_at(1, "Y");
  rig.type_at(2, "/a" + ctrl_w());
  rig.snapshot_at(3);
  rig.type_at(3, "Named" + kEnter + kEnter + "2" + ctrl_w());
  rig.type_at(50, "/q");
  ASSERT_EQ(rig.run(), 0) << rig.error;
  const int row = row_with(rig.shot(3), "The text may not be empty");
  EXPECT_GE(row, 0) << screen_rows(rig.shot(3));
  for (const auto& [at, label] : std::vector<std::pair<int, std::string>>{
           {7, "Text"}, {8, "Help"}, {9, "Type"}, {10, "Password"}})
    EXPECT_EQ(rig.shot(3).text_utf8(at, 4, static_cast<int>(label.size())), label)
        << screen_rows(rig.shot(3));
  EXPECT_EQ(rig.names(1), std::vector<std::string>{"Named"});
}

// The memo window names the field it edits and stays inside the item
// form, whose frame (rows 4 and 16, columns 2 and 77) is whole.
TEST(VrxeditManners, TheMemoWindowNamesItsFieldInsideTheForm) {
  EditorRig rig;
  rig.type_at(1, "Y");
  rig.type_at(2, "/aRun" + kEnter + kEnter + "1" + kEnter + kEnter + kEnter + kEnter);
  rig.snapshot_at(3);
  rig.type_at(3, "echo hi" + ctrl_w() + ctrl_w());
  rig.type_at(50, "/q");
  ASSERT_EQ(rig.run(), 0) << rig.error;
  const ScreenBuffer& shot = rig.shot(3);
  EXPECT_EQ(row_with(shot, "Command"), 6) << screen_rows(shot);
  EXPECT_EQ(shot.text_utf8(16, 2, 1) + shot.text_utf8(16, 40, 1) + shot.text_utf8(16, 77, 1), "╚═╝")
      << screen_rows(shot);
  EXPECT_EQ(shot.text_utf8(12, 2, 1) + shot.text_utf8(12, 77, 1), "║║") << screen_rows(shot);
  EXPECT_EQ(rig.item(1, 1)->DOSCOMMAND, "echo hi");
}

// The colour form shows each colour in the set text's notation beside its
// number, and the notation follows a changed number.
TEST(VrxeditManners, TheColourFormNamesEachColour) {
  EditorRig rig;
  rig.type_at(1, "Y");
  rig.type_at(2, "/c");
  rig.snapshot_at(3);
  rig.type_at(3, "31" + kEnter);
  rig.snapshot_at(4);
  rig.type_at(4, esc());
  rig.type_at(50, "/q");
  ASSERT_EQ(rig.run(), 0) << rig.error;
  const std::string rows = rig.shot(3).text_utf8(23, 0, 80) + rig.shot(3).text_utf8(24, 0, 80);
  for (const char* shown :
       {"[63 ] W+/BG", "[62 ] GR+/BG", "[224] N/GR*", "[79 ] W+/R", "[78 ] GR+/R"})
    EXPECT_NE(rows.find(shown), std::string::npos) << shown << "\n" << rows;
  EXPECT_TRUE(shows(rig.shot(4), "[31 ] W+/B ")) << screen_rows(rig.shot(4));
}

// After Add the list keeps its first row where it was, the new item
// highlighted one row below the item it follows.
TEST(VrxeditManners, AddKeepsTheListWhereItWas) {
  EditorRig rig("OLD");
  one_item_set(rig, 29);  // Alpha, Cmd02 .. Cmd30: more than the window's ten rows
  rig.type_at(1, std::string(4, static_cast<char>(key::kDown)));
  rig.snapshot_at(5);
  rig.type_at(5, add_command("Fresh", "x"));
  rig.snapshot_at(40);
  rig.type_at(40, "/q");
  ASSERT_EQ(rig.run(), 0) << rig.error;
  const int first = row_with(rig.shot(5), "Alpha");
  ASSERT_GE(first, 0);
  ASSERT_EQ(row_with(rig.shot(5), "Cmd05"), first + 4);
  EXPECT_EQ(row_with(rig.shot(40), "Alpha"), first) << screen_rows(rig.shot(40));
  EXPECT_EQ(row_with(rig.shot(40), "Fresh"), first + 5) << screen_rows(rig.shot(40));
  EXPECT_NE(row_in_attr(rig.shot(40), static_cast<uint8_t>(rig.pub().MENHCLR)).find("Fresh"),
            std::string::npos);
  EXPECT_EQ(rig.names(1)[5], "Fresh");
}

// The batch drive of the LAN batch mode is one letter A to Z or none.
TEST(VrxeditManners, TheBatchDriveIsALetter) {
  struct DriveCase {
    std::string typed;
    bool refused;
    std::string kept;
  };
  for (const DriveCase& c : std::vector<DriveCase>{
           {"1", true, ""}, {"%", true, ""}, {"c", false, "C"}, {"Q", false, "Q"}}) {
    SCOPED_TRACE(c.typed);
    EditorRig rig;
    rig.type_at(1, "Y");
    rig.type_at(2, "/s" + std::string(8, '\r') + c.typed + ctrl_w());
    rig.snapshot_at(3);
    rig.type_at(3, esc());
    rig.type_at(50, "/q");
    ASSERT_EQ(rig.run(), 0) << rig.error;
    EXPECT_EQ(shows(rig.shot(3), "Batch drive must be a letter A to Z"), c.refused)
        << screen_rows(rig.shot(3));
    const auto settings = rig.runner.settings();  // none: no change was accepted
    const auto drive = settings.find("XBATCHDRIV");
    EXPECT_EQ(drive == settings.end() ? "" : drive->second.text, c.kept);
  }
}

// Quit clears the screen as the runner's farewell does.
TEST(VrxeditManners, QuitClearsTheScreen) {
  EditorRig rig;
  rig.type_at(1, "Y");
  rig.type_at(2, "/q");
  ASSERT_EQ(rig.run(), 0) << rig.error;
  const ScreenBuffer& b = rig.runner.rt().display.buffer();
  for (int r = 0; r < 25; ++r) EXPECT_EQ(trimmed(b.text_utf8(r, 0, 80)), "") << r;
}

// Sets or clears the immutable flag of a directory, which stops even root
// from making anything in it; false where the file system refuses.
bool set_immutable(const std::string& dir, bool on) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
  done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return done;
}

// A change that cannot be published is dropped with a notice: the set on
// disk and the menu on the screen stay as they were, and the editing goes on.
TEST(VrxeditPublish, AChangeThatCannotBeWrittenIsDroppedAndEditingGoesOn) {
  EditorRig rig("OLD");
  one_item_set(rig);
  const std::string parent = fs::path(rig.set_dir()).parent_path().string();
  if (!set_immutable(parent, true)) GTEST_SKIP() << "the immutable flag cannot be set here";
  set_immutable(parent, false);
  rig.at(5, [&] { set_immutable(parent, true); });
  rig.type_at(5, "/t\x19Renamed" + kEnter);
  rig.snapshot_at(6);
  rig.at(30, [&] { set_immutable(parent, false); });
  rig.snapshot_at(200);  // the notice gone
  rig.type_at(200, "/t\x19Second" + kEnter);
  rig.type_at(300, "/q");
  const int status = rig.run();
  set_immutable(parent, false);
  ASSERT_EQ(status, 0) << rig.error;
  EXPECT_TRUE(shows(rig.shot(6), "The set could not be written")) << screen_rows(rig.shot(6));
  EXPECT_FALSE(shows(rig.shot(200), "Renamed")) << screen_rows(rig.shot(200));
  EXPECT_TRUE(shows(rig.shot(200), "Main")) << screen_rows(rig.shot(200));
  EXPECT_EQ(rig.title(1)->TITLE.substr(0, 7), "Second ");
  EXPECT_EQ(rig.names(1), std::vector<std::string>{"Alpha"});
}

// A change that touches no item leaves the item table, its memo file and its
// index as they stand, here records kept out of key order by their writer,
// whatever the size of the set: only the titles and settings are written.
TEST(VrxeditPublish, ATitleChangeLeavesTheItemFilesAsTheyStand) {
  EditorRig rig("OLD");
  MenuSetDescription d;
  d.titles = {menu_title(1, "Main")};
  d.items = {command_item(1, 2, "Two", "run two"), command_item(1, 1, "One", "run one")};
  rig.runner.build(d);
  auto bytes = [&rig](const char* name) {
    std::ifstream in(rig.runner.set_path(name), std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (std::string_view(name).ends_with(".dbf") && all.size() > 4) all.replace(1, 3, "ymd");
    return all;
  };
  const std::vector<std::string> before = {bytes("vrx.dbf"), bytes("vrx.dbt"), bytes("vrx.ntx")};
  rig.type_at(5, "/t\x19Office" + kEnter);
  rig.type_at(100, "/q");
  ASSERT_EQ(rig.run(), 0) << rig.error;
  EXPECT_EQ(rig.title(1)->TITLE.substr(0, 7), "Office ");
  EXPECT_EQ(rig.names(1), (std::vector<std::string>{"One", "Two"}));
  const std::vector<std::string> after = {bytes("vrx.dbf"), bytes("vrx.dbt"), bytes("vrx.ntx")};
  EXPECT_TRUE(after == before) << "the item files were written again";
}

// A change to one menu's items writes that menu's records: the records of
// the others stay as they stand, here a number another writer stored with
// leading zeros.
TEST(VrxeditPublish, AnItemChangeLeavesTheOtherMenusRecordsAsTheyStand) {
  EditorRig rig("OLD");
  MenuSetDescription d;
  d.titles = {menu_title(1, "Main"), menu_title(2, "Tools")};
  d.items = {command_item(1, 1, "One", "run one"), submenu_item(1, 2, "Tools", 2),
             command_item(2, 1, "Two", "run two")};
  rig.runner.build(d);
  auto table = [&rig] {
    std::ifstream in(rig.runner.set_path("vrx.dbf"), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  std::string bytes = table();
  const dbf::Header h = dbf::parse_header(bytes, bytes.size());
  const dbf::Field& width = *h.find("DTWIDTH");
  const dbf::Field& name = *h.find("NAME");
  bytes.replace(h.record_offset(3) + width.offset, width.width, "000");
  std::ofstream(rig.runner.set_path("vrx.dbf"), std::ios::binary | std::ios::trunc) << bytes;
  rig.type_at(5, "/eX" + ctrl_w());
  rig.type_at(100, "/q");
  ASSERT_EQ(rig.run(), 0) << rig.error;
  EXPECT_EQ(rig.names(1), (std::vector<std::string>{"XOne", "Tools"}));
  EXPECT_EQ(rig.names(2), std::vector<std::string>{"Two"});
  EXPECT_EQ(rig.faults(), std::vector<std::string>{});
  bytes = table();
  const dbf::Header after = dbf::parse_header(bytes, bytes.size());
  std::vector<std::string> widths;
  for (uint32_t r = 1; r <= after.record_count; ++r)
    if (bytes.compare(after.record_offset(r) + name.offset, 3, "Two") == 0)
      widths.push_back(bytes.substr(after.record_offset(r) + width.offset, width.width));
  EXPECT_EQ(widths, std::vector<std::string>{"000"});
}

// A set published by pointer (each version a directory of its own, the set
// directory naming the live one) is read, shown and changed where its
// pointer leads: never taken for a set that does not exist.
TEST(VrxeditPublish, ASetPublishedByPointerIsEditedWhereItsPointerLeads) {
  EditorRig rig("OLD");
  MenuSetDescription d;
  d.titles = {menu_title(1, "Main")};
  d.items = {command_item(1, 1, "Alpha", "x")};
  fs::create_directories(fs::path(rig.set_dir()).parent_path());
  {
    auto lock = PublishLock::acquire(rig.set_dir());
    publish_set(
        lock, rig.set_dir(), PublishMode::kNewOnly,
        [&](const std::string& dir) { build_menu_set(dir, d); }, PublishPath::kPointer);
  }
  ASSERT_TRUE(fs::exists(rig.set_dir() + "/.live"));
  rig.snapshot_at(1);
  rig.type_at(1, add_command("Beta", "x"));
  rig.type_at(50, "/q");
  ASSERT_EQ(rig.run(), 0) << rig.error;
  EXPECT_TRUE(shows(rig.shot(1), "Alpha")) << screen_rows(rig.shot(1));
  EXPECT_EQ(rig.names(1), (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_EQ(rig.faults(), std::vector<std::string>{});
}

// --- The lock, damaged sets, signals ---

// A signal that interrupts the copy of a set's files (a terminal resized,
// a timer) makes the copy go on, never the editor fail: here an alarm many
// times a millisecond, its handler installed without restarting calls.
TEST(VrxeditCopy, ACopyInterruptedBySignalsGoesOn) {
  EditorRig rig("OLD");
  MenuSetDescription d;
  d.titles = {menu_title(1, "Main")};
  for (int i = 1; i <= 99; ++i)
    d.items.push_back(command_item(1, i, "Item", std::string(200000, 'x')));
  rig.runner.build(d);
  struct sigaction quiet = {}, before = {};
  quiet.sa_handler = [](int) {};
  sigaction(SIGALRM, &quiet, &before);
  const itimerval often = {{0, 20}, {0, 20}}, off = {};
  setitimer(ITIMER_REAL, &often, nullptr);
  std::string failed;
  for (int i = 0; i < 20 && failed.empty(); ++i) {
    try {
      edit::copy_set_files(rig.set_dir(), rig.set_dir() + ".copy");
    } catch (const std::exception& e) {
      failed = e.what();
    }
  }
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &before, nullptr);
  EXPECT_EQ(failed, "");
  EXPECT_EQ(fs::file_size(rig.runner.set_path("vrx.dbt")),
            fs::file_size(rig.set_dir() + ".copy/" +
                          fs::path(rig.runner.set_path("vrx.dbt")).filename().string()));
}

TEST(VrxeditLock, ASecondEditorIsRefusedNamingTheHolder) {
  EditorRig rig;
  fs::create_directories(rig.runner.start_path());
  auto held = edit::SetLock::take(rig.set_dir());
  try {
    edit::SetLock::take(rig.set_dir());
    FAIL() << "a second lock was given";
  } catch (const PublishRefused& e) {
    EXPECT_NE(std::string(e.what()).find(std::to_string(::getpid())), std::string::npos)
        << e.what();
  }
}

TEST(VrxeditDamage, FaultsAreListedAndRepairedOnlyWhenAsked) {
  auto damaged = [] {
    MenuSetDescription d;
    d.titles = {menu_title(1, "Main")};
    d.items = {command_item(1, 1, "One", "x"), command_item(1, 3, "Three", "x"),
               submenu_item(1, 4, "Gone", 9)};
    return d;
  };
  {
    EditorRig rig("OLD");
    rig.runner.build(damaged());
    const DirSnapshot before = snapshot(rig.set_dir());
    rig.snapshot_at(1);
    rig.type_at(1, "n");
    ASSERT_EQ(rig.run(), 0);
    EXPECT_TRUE(shows(rig.shot(1), "vrx.dbf record 2: item number 3 in place 2 of menu 1"));
    // A fault wider than the screen goes on below, not cut off.
    EXPECT_TRUE(shows(rig.shot(1), "  1, 2, ... without gaps"));
    EXPECT_TRUE(shows(rig.shot(1), "Repair what can be repaired"));
    EXPECT_EQ(changed_files(before, snapshot(rig.set_dir())), std::vector<std::string>{});
  }
  {
    EditorRig rig("OLD");
    rig.runner.build(damaged());
    rig.type_at(1, "y");
    rig.type_at(10, "/q");
    ASSERT_EQ(rig.run(), 0) << rig.error;
    EXPECT_EQ(rig.faults(), std::vector<std::string>{});
    // Renumbered, and the item that only linked to a missing menu dropped.
    EXPECT_EQ(rig.names(1), (std::vector<std::string>{"One", "Three"}));
  }
}

// Dropping a broken link must not strand the menus behind it: the repair
// opens them from the end of the top menu, says so before it is asked, and
// refuses (writing nothing) when the top menu has no room.
TEST(VrxeditDamage, RepairKeepsTheMenusBehindABrokenLink) {
  auto damaged = [](int top_items) {
    MenuSetDescription d;
    d.titles = {menu_title(1, "Main"), menu_title(2, " Tools "), menu_title(3, "Deep")};
    for (int i = 1; i <= top_items; ++i) d.items.push_back(command_item(1, i, "Cmd", "x"));
    if (top_items < edit::kMaxItems)
      d.items.push_back(submenu_item(1, top_items + 1, "Broken", 77));
    d.items.push_back(submenu_item(2, 1, "To 3", 3));
    d.items.push_back(command_item(3, 1, "Leaf", "x"));
    return d;
  };
  {
    EditorRig rig("OLD");
    rig.runner.build(damaged(1));
    rig.snapshot_at(1);
    rig.type_at(1, "y");
    rig.type_at(10, "/q");
    ASSERT_EQ(rig.run(), 0) << rig.error;
    EXPECT_TRUE(shows(rig.shot(1), "- menu 1 item 2: added to open menu 2 (\"Tools\")"));
    EXPECT_EQ(rig.faults(), std::vector<std::string>{});
    EXPECT_EQ(rig.names(1), (std::vector<std::string>{"Cmd", "Tools"}));
    EXPECT_EQ(rig.names(2), std::vector<std::string>{"To 3"});
    EXPECT_EQ(rig.names(3), std::vector<std::string>{"Leaf"});
  }
  {
    EditorRig rig("OLD");
    rig.runner.build(damaged(edit::kMaxItems));  // a full top menu that does not open menu 2
    const DirSnapshot before = snapshot(rig.set_dir());
    rig.snapshot_at(1);
    rig.type_at(1, "\r");
    EXPECT_EQ(rig.run(), 1);
    EXPECT_TRUE(shows(rig.shot(1), "The set is left as it is: menu 2 cannot be reached"));
    EXPECT_EQ(changed_files(before, snapshot(rig.set_dir())), std::vector<std::string>{});
  }
}

// A directory that holds either table is a set, however damaged: the
// editor lists its faults (never the question for a new set, never the
// fatal-error screen) and repairs what can be repaired without losing an
// item, or leaves it as it is with status 1.
struct DamageCase {
  const char* what;
  std::function<void(EditorRig&)> damage;
  std::vector<std::string> shown;  // on the fault list
  bool repairable;
  std::vector<std::string> top, tools;  // menus 1 and 2 after the repair
};

TEST(VrxeditDamage, EitherTableMakesASetThatIsRepairedOrLeftAsItIs) {
  const std::vector<DamageCase> cases = {
      {"no title table",
       [](EditorRig& r) { fs::remove(r.runner.set_path("vrxtitle.dbf")); },
       {"vrxtitle.dbf: missing", "- vrxtitle.dbf: missing; title records rebuilt"},
       true,
       {"One", "Tools"},
       {"Two", "Three"}},
      {"no item table",
       [](EditorRig& r) { fs::remove(r.runner.set_path("vrx.dbf")); },
       {"vrx.dbf: missing", "- vrx.dbf: missing; written with no items"},
       true,
       {"Tools"},
       {}},
      {"memo file cut to its header",
       [](EditorRig& r) { fs::resize_file(r.runner.set_path("vrx.dbt"), 512); },
       {"DOSCOMMAND", "- vrx.dbf record 1: DOSCOMMAND blanked"},
       true,
       {"One", "Tools"},
       {"Two", "Three"}},
      {"item table cut short",
       [](EditorRig& r) { fs::resize_file(r.runner.set_path("vrx.dbf"), 10); },
       {"vrx.dbf: cannot be read", "The set is left as it is"},
       false,
       {},
       {}},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    EditorRig rig("OLD");
    MenuSetDescription d;
    d.titles = {menu_title(1, "Main"), menu_title(2, "Tools")};
    d.items = {command_item(1, 1, "One", "run one"), submenu_item(1, 2, "Tools", 2),
               command_item(2, 1, "Two", "run two"), command_item(2, 2, "Three", "run three")};
    rig.runner.build(d);
    c.damage(rig);
    const DirSnapshot before = snapshot(rig.set_dir());
    rig.snapshot_at(1);
    rig.type_at(1, c.repairable ? "y" : "\r");
    rig.type_at(10, "/q");
    const int status = rig.run();
    for (const std::string& line : c.shown)
      EXPECT_TRUE(shows(rig.shot(1), line)) << line << "\n" << screen_rows(rig.shot(1));
    EXPECT_FALSE(shows(rig.shot(1), "does not exist"));
    EXPECT_FALSE(shows(rig.shot(1), "catastrophic error"));
    if (!c.repairable) {
      EXPECT_EQ(status, 1);
      EXPECT_EQ(changed_files(before, snapshot(rig.set_dir())), std::vector<std::string>{});
      continue;
    }
    ASSERT_EQ(status, 0) << rig.error;
    EXPECT_EQ(rig.faults(), std::vector<std::string>{});
    EXPECT_EQ(rig.names(1), c.top);
    EXPECT_EQ(rig.names(2), c.tools);
    ASSERT_TRUE(rig.title(2));
    EXPECT_NE(std::string(rig.title(2)->TITLE).find("Tools"), std::string::npos);
  }
}

// An index that disagrees with its table (two items' numbers exchanged in
// the table after the index was built) is a fault like any other, listed
// before the menus are shown, and the repair builds the index again.
TEST(VrxeditDamage, AStaleIndexIsListedAndRebuilt) {
  EditorRig rig("OLD");
  MenuSetDescription d;
  d.titles = {menu_title(1, "Main")};
  d.items = {command_item(1, 1, "One", "run one"), command_item(1, 2, "Two", "run two")};
  rig.runner.build(d);
  const std::string path = rig.runner.set_path("vrx.dbf");
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const dbf::Header h = dbf::parse_header(bytes, bytes.size());
  const dbf::Field& number = *h.find("ITEMNUMBER");
  const std::string first = bytes.substr(h.record_offset(1) + number.offset, number.width);
  const std::string second = bytes.substr(h.record_offset(2) + number.offset, number.width);
  bytes.replace(h.record_offset(1) + number.offset, number.width, second);
  bytes.replace(h.record_offset(2) + number.offset, number.width, first);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  rig.snapshot_at(1);
  rig.type_at(1, "y");
  rig.type_at(10, "/q");
  ASSERT_EQ(rig.run(), 0) << rig.error;
  EXPECT_TRUE(shows(rig.shot(1), "vrx.ntx")) << screen_rows(rig.shot(1));
  EXPECT_TRUE(shows(rig.shot(1), "Repair what can be repaired")) << screen_rows(rig.shot(1));
  EXPECT_EQ(rig.faults(), std::vector<std::string>{});
  EXPECT_EQ(rig.names(1), (std::vector<std::string>{"Two", "One"}));
}

// Answering N to the repair leaves every file as it was, and takes no
// second answer for a missing table.
TEST(VrxeditDamage, NoToTheRepairOfAMissingTableWritesNothing) {
  EditorRig rig("OLD");
  MenuSetDescription d;
  d.titles = {menu_title(1, "Main")};
  d.items = {command_item(1, 1, "One", "x")};
  rig.runner.build(d);
  fs::remove(rig.runner.set_path("vrxtitle.dbf"));
  const DirSnapshot before = snapshot(rig.set_dir());
  rig.type_at(1, "n");
  ASSERT_EQ(rig.run(), 0);
  EXPECT_EQ(changed_files(before, snapshot(rig.set_dir())), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(rig.runner.set_path("vrxtitle.dbf")));
}

TEST(VrxeditSignals, ATerminationLeavesTheSetAsAfterTheLastAcceptedChange) {
  EditorRig rig;
  uint64_t t = 1;
  build_with_editor(rig, {"Kept"}, t);
  rig.type_at(50, "/aHalf typed");  // a form left open
  rig.platform().signal_at(60, 15);
  EXPECT_EQ(rig.run(), 128 + 15);
  EXPECT_EQ(rig.names(1), std::vector<std::string>{"Kept"});
  EXPECT_EQ(rig.faults(), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(rig.runner.start_path(".NEW.edit")));
}

// --- A long random run ---

// Keys of one random command; `answers` gets the keys typed a little later.
std::string random_command(std::mt19937& rng, int n, std::string& answers) {
  auto pick = [&rng](int k) { return static_cast<int>(rng() % static_cast<unsigned>(k)); };
  const std::string name = std::string(1, static_cast<char>('A' + pick(26))) + std::to_string(n);
  switch (pick(13)) {
    case 0:
    case 1: return add_command(name, "echo " + name);
    case 2: return add_submenu(name);
    case 3:
      return "/a" + name + kEnter + kEnter + "3" + kEnter + kEnter + kEnter + "text of " + name +
             ctrl_w() + ctrl_w();
    case 4: return "/e" + std::string(3, '\x08') + name + (pick(2) ? ctrl_w() : esc());
    case 5:
      answers = pick(3) ? "y" : "n";
      answers += pick(2) ? "y" : "n";
      return "/d";
    case 6:
      return "/m" + (pick(2) ? kUp : kDown) + (pick(2) ? kDown : "") + (pick(4) ? kEnter : esc());
    case 7: return "/t" + name + kEnter;
    case 8: return "/c" + std::to_string(pick(256)) + kEnter + (pick(2) ? ctrl_w() : esc());
    case 9: return kEnter;  // into a submenu, or nothing
    case 10: return esc();  // back one menu
    case 11: return "/s" + kEnter + "Help " + name + (pick(2) ? ctrl_w() : esc());
    default: return pick(2) ? kDown : kUp;
  }
}

TEST(VrxeditRandom, TwoHundredRandomCommandsEachLeaveASetThatChecksClean) {
  EditorRig rig;
  rig.platform().set_idle_limit(1000000);
  std::mt19937 rng(20261220);
  rig.type_at(1, "Y");
  constexpr uint64_t kStep = 200;
  std::vector<std::string> problems;
  for (int n = 1; n <= 200; ++n) {
    const uint64_t t = kStep * static_cast<uint64_t>(n);
    std::string answers;
    rig.type_at(t, random_command(rng, n, answers));
    // Answers come one by one: a yes/no question empties the type-ahead first.
    for (size_t i = 0; i < answers.size(); ++i) rig.type_at(t + 50 + 50 * i, answers.substr(i, 1));
    rig.at(t + kStep - 1, [&rig, &problems, n] {
      for (const std::string& f : rig.faults()) problems.push_back(std::to_string(n) + ": " + f);
    });
  }
  rig.type_at(kStep * 201, esc() + esc() + esc() + esc() + esc() + esc() + esc() + esc() + "/q");
  ASSERT_EQ(rig.run(), 0) << rig.error;
  EXPECT_EQ(problems, std::vector<std::string>{});
  // The run did build something, submenus among it.
  EXPECT_GT(rig.published().tables.items.size(), 10u);
  EXPECT_GT(rig.published().tables.titles.size(), 1u);
}

}  // namespace
}  // namespace qv::test
