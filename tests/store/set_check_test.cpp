// The set check: a clean set passes; each planted fault is found, on its
// file and record; a set that cannot be read at all gives status 2.
#include "sets/set_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "formats/memvar.h"
#include "sets/script_check.h"
#include "sets/set_builder.h"
#include "support/temp_dir.h"
#include "support/wide_set.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Builds menu sets on disk, damages them in one chosen way and compares the checker's report and
// status with what is expected. The usual start is clean(): menu 1 holds a command (record 1) and
// an item opening menu 7 (record 2), and menu 7 holds one text item (record 3). A test edits that
// description, passes it to build(), may then damage the files, and calls lines() and status(),
// which each check folder s afresh. Warnings leave the status at 0, faults make it 1, an
// unreadable set makes it 2.
MenuSetDescription clean() {
  MenuSetDescription s;
  s.items = {command_item(1, 1, "Run the tool", "@echo off\r\ntool -x\r\npause\r\n", "Runs it"),
             submenu_item(1, 2, "More", 7), text_item(7, 1, "About", "Line one\r\nLine two", 8, 2)};
  s.titles = {menu_title(1, "Main"), menu_title(7, "More")};
  return s;
}

class SetCheckTest : public ::testing::Test {
 public:
  // The search path is this one folder, so the programs installed on the machine do not affect the
  // result. Mode 0755 makes tool executable, as clean() runs it and must draw no warning.
  SetCheckTest() {
    tmp.write("bin/tool", "#!/bin/sh\n");
    ::chmod(tmp.at("bin/tool").c_str(), 0755);
    opts.path = tmp.at("bin");
  }
  std::string build(const MenuSetDescription& d) {
    // Clearing the folder keeps leftovers of an earlier set out of the next one. It also means
    // that damage, or an added settings.dat, has to come after build().
    fs::remove_all(tmp.at("s"));
    build_menu_set(tmp.mkdir("s"), d);
    return tmp.at("s");
  }
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (const SetFault& f : check_menu_set(tmp.at("s"), opts)) out.push_back(f.line());
    return out;
  }
  int status() { return check_status(check_menu_set(tmp.at("s"), opts)); }
  // The byte offset of field `name`'s descriptor in `file`.
  void patch(const std::string& file, size_t at, const std::string& bytes) {
    // Replaces as many bytes as it puts in, so the file keeps its length as long as the bytes end
    // within it.
    std::string b = tmp.read("s/" + file);
    b.replace(at, bytes.size(), bytes);
    tmp.write("s/" + file, b);
  }
  test::TempDir tmp;
  CheckOptions opts;
};

TEST_F(SetCheckTest, ACleanSetPasses) {
  build(clean());
  EXPECT_EQ(lines(), std::vector<std::string>{});
  EXPECT_EQ(status(), 0);
}

// Empty menus are what a new set and every new submenu start as: the runner
// shows them as empty menus, so the check only warns.
TEST_F(SetCheckTest, EmptyMenusAreWarningsOnly) {
  MenuSetDescription d = clean();
  d.items.pop_back();
  build(d);
  EXPECT_EQ(lines(), std::vector<std::string>{
                         "warning: vrx.dbf record 2: opens menu 7, which has no items"});
  EXPECT_EQ(status(), 0);
  MenuSetDescription top;
  top.titles = {menu_title(1, "Main menu")};
  build(top);
  EXPECT_EQ(lines(), std::vector<std::string>{"warning: vrx.dbf: the top menu 1 has no items"});
  EXPECT_EQ(status(), 0);
}

TEST_F(SetCheckTest, FindsEachPlantedFault) {
  // change edits the description before the files are written, spoil edits the finished files.
  // Either may be null, so each is tested before it is called.
  struct Case {
    const char* what;
    std::function<void(MenuSetDescription&)> change;
    std::function<void(SetCheckTest&)> spoil;
    std::string line;
  };
  // Record numbers count from 1. For the 99-item limit, clean() gives 3 records and the loop adds
  // 99, so the hundredth item of menu 7 is record 102. For the field type, 32 + 12 * 32 + 11 = 427
  // skips the table header and twelve descriptors of 32 bytes each and lands on the type byte of
  // the thirteenth.
  const std::vector<Case> cases = {
      {"item numbers with a gap", [](auto& d) { d.items[1].ITEMNUMBER = 3; }, nullptr,
       "vrx.dbf record 2: item number 3 in place 2 of menu 1: items must be numbered 1, 2, ... "
       "without gaps"},
      {"more than 99 items",
       [](auto& d) {
         // Item number 100 does not fit the field: the hundredth item is 99.9.
         for (int i = 2; i <= 100; ++i)
           d.items.push_back(command_item(7, i == 100 ? 99.9 : i, "x", "tool"));
       },
       nullptr, "vrx.dbf record 102: menu 7 has more than 99 items"},
      {"a submenu to a menu with no title", [](auto& d) { d.titles.pop_back(); }, nullptr,
       "vrx.dbf record 2: opens menu 7, which has no title record"},
      {"a menu nobody opens",
       [](auto& d) {
         d.items.push_back(command_item(5, 1, "Lost", "tool"));
         d.titles.push_back(menu_title(5, "Lost"));
       },
       nullptr, "vrxtitle.dbf record 3: menu 5 is opened by no item"},
      {"a missing index", nullptr, [](auto& t) { fs::remove(t.tmp.at("s/vrx.ntx")); },
       "vrx.ntx: missing (the runner builds it only when it can write the set)"},
      {"a stale index", nullptr,
       [](auto& t) {
         // Menu number of record 3 changed behind the index's back: "     7" -> "     8".
         std::string b = t.tmp.read("s/vrx.dbf");
         // The key is the menu number in 6 characters and the item number in 4, which the record
         // holds side by side in the same form. The match starts at the first blank, so rec3 + 5
         // is the digit 7.
         const size_t rec3 = b.find("     7 1.0");
         b[rec3 + 5] = '8';
         t.tmp.write("s/vrx.dbf", b);
       },
       "vrx.ntx record 3: stale: key \"     7 1.0\" where the record gives \"     8 1.0\""},
      {"a memo block past the end of the memo file", nullptr,
       [](auto& t) { t.tmp.write("s/vrx.dbt", t.tmp.read("s/vrx.dbt").substr(0, 512)); },
       "vrx.dbf record 1: DOSCOMMAND: memo block past the end of the memo file (vrx.dbt)"},
      {"an unknown item type", [](auto& d) { d.items[0].ITEMTYPE = 7; }, nullptr,
       "vrx.dbf record 1: unknown item type 7: picking the item does nothing"},
      {"a field of a type the runner cannot read", nullptr,
       [](auto& t) { t.patch("vrx.dbf", 32 + 12 * 32 + 11, "Q"); },  // DTLINES
       "vrx.dbf: field DTLINES has type Q, which the runner cannot read"},
      {"no top menu title", [](auto& d) { d.titles.erase(d.titles.begin()); }, nullptr,
       "vrxtitle.dbf: no title record for the top menu 1"},
  };
  for (const Case& c : cases) {
    MenuSetDescription d = clean();
    if (c.change) c.change(d);
    build(d);
    if (c.spoil) c.spoil(*this);
    const auto got = lines();
    EXPECT_NE(std::find(got.begin(), got.end(), c.line), got.end())
        << c.what << "\n  got: " << ::testing::PrintToString(got);
    EXPECT_EQ(status(), 1) << c.what;
  }
}

// Faults that stop the runner's reader, and values it reads as something
// other than they say: each is found on its file and record.
TEST_F(SetCheckTest, FindsWhatTheRunnerRefusesOrMisreads) {
  auto flag_of_record = [](SetCheckTest& t, const std::string& file, const std::string& key) {
    std::string b = t.tmp.read("s/" + file);
    b[b.find(key) - 1] = 'X';
    t.tmp.write("s/" + file, b);
  };
  auto settings = [](SetCheckTest& t, memvar::Record r) {
    t.tmp.write("s/settings.dat", memvar::encode({r}));
  };
  struct Case {
    const char* what;
    std::function<void(MenuSetDescription&)> change;
    std::function<void(SetCheckTest&)> spoil;
    std::string line;  // the start of the line reported
  };
  const std::vector<Case> cases = {
      {"a deletion flag neither blank nor *", nullptr,
       [&](auto& t) { flag_of_record(t, "vrx.dbf", "     1 2.0"); },
       "vrx.dbf record 2: the runner cannot read it: vrx.dbf: "},
      {"a title's deletion flag", nullptr,
       [&](auto& t) { flag_of_record(t, "vrxtitle.dbf", "     7More"); },
       "vrxtitle.dbf record 2: the runner cannot read it: vrxtitle.dbf: "},
      {"a menu number with trailing junk", nullptr,
       [](auto& t) {
         std::string b = t.tmp.read("s/vrx.dbf");
         b.replace(b.find("     1 1.0"), 6, "    1x");
         t.tmp.write("s/vrx.dbf", b);
       },
       "vrx.dbf record 1: MENUNUMBER \"    1x\" is no number (the runner reads 1)"},
      {"a colour above 255", [](auto& d) { d.titles[1].FMSTDCLR = 300; }, nullptr,
       "vrxtitle.dbf record 2: FMSTDCLR 300 is no colour attribute (0 to 255)"},
      {"a colour setting above 255", nullptr,
       [&](auto& t) { settings(t, memvar::number_record("XGFRAMECLR", 256)); },
       "settings.dat record 1: XGFRAMECLR 256 is no colour attribute (0 to 255)"},
      {"a memo file of 1024-byte blocks", nullptr,
       [](auto& t) { t.patch("vrx.dbt", 20, std::string("\x00\x04", 2)); },
       "vrx.dbt: blocks of 1024 bytes; the runner reads memo blocks of 512"},
      {"a damaged logical in the settings", nullptr,
       [&](auto& t) {
         std::string b = memvar::encode({memvar::logical_record("XLAN_ENV", false)});
         b[32] = '\x7f';
         t.tmp.write("s/settings.dat", b);
       },
       "settings.dat record 1: XLAN_ENV holds the logical byte 0x7F, which is none of T, F, Y, "
       "N, 1, 0"},
  };
  for (const Case& c : cases) {
    MenuSetDescription d = clean();
    if (c.change) c.change(d);
    build(d);
    if (c.spoil) c.spoil(*this);
    const auto got = lines();
    EXPECT_TRUE(std::any_of(got.begin(), got.end(),
                            [&](const std::string& l) { return l.rfind(c.line, 0) == 0; }))
        << c.what << "\n  got: " << ::testing::PrintToString(got);
    EXPECT_EQ(status(), 1) << c.what;
  }
}

// A command item without a command runs nothing when picked; the editor
// makes one when a submenu item becomes a command, so it is a warning.
TEST_F(SetCheckTest, ACommandItemWithoutACommandIsAWarning) {
  MenuSetDescription d = clean();
  d.items[0].DOSCOMMAND = " \r\n";
  build(d);
  EXPECT_EQ(lines(), std::vector<std::string>{"warning: vrx.dbf record 1: a command item without "
                                              "a command: picking it runs nothing"});
  EXPECT_EQ(status(), 0);
}

// The logicals the runner reads, and whole colours 0 to 255, pass.
TEST_F(SetCheckTest, LogicalsAndColoursThatTheRunnerReadsPass) {
  MenuSetDescription d = clean();
  d.titles[1].FMSTDCLR = 255;
  build(d);
  for (char byte : {'T', 'f', 'Y', 'n', '\x01', '\x00'}) {
    std::string b = memvar::encode(
        {memvar::logical_record("XLAN_ENV", false), memvar::number_record("XMENHCLR", 0)});
    b[32] = byte;
    tmp.write("s/settings.dat", b);
    EXPECT_EQ(lines(), std::vector<std::string>{}) << static_cast<int>(byte);
  }
}

// Texts wider than the menu window fit only in the wider fields of other
// writers; one character less fits.
TEST_F(SetCheckTest, TextsWiderThanTheMenuWindow) {
  // w69 holds 68 letters. The first item has 2 blanks before them and still passes, so they count
  // as at most one: 1 + 68 = 69. The second item has 69 letters, which make 70 with the leading
  // blank. Help texts and titles have no such blank: 70 characters fit, 71 are reported.
  const std::string w69(68, 'n'), w70(70, 't');
  test::build_wide_set(tmp.mkdir("s"), {{"  " + w69, w70}, {w69 + "n", w70 + "h"}}, w70);
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "vrx.dbf record 2: item text of 70 characters with its leading blank; the "
                         "menu window holds 69",
                         "vrx.dbf record 2: help text of 71 characters; the menu window holds 70",
                     }));
  test::build_wide_set(tmp.at("s"), {{"x", ""}}, w70 + "t");
  EXPECT_EQ(lines(),
            (std::vector<std::string>{
                "vrxtitle.dbf record 1: title of 71 characters; the menu window holds 70"}));
}

TEST_F(SetCheckTest, DeletedRecordsAreInvisible) {
  MenuSetDescription d = clean();
  // A deleted item 2 between items 1 and 2, and a deleted title of a menu nobody opens.
  d.items.insert(d.items.begin() + 1, command_item(1, 2, "Old", "tool"));
  // These positions count from 0, so 1 is the inserted item, which becomes record 2. Counted as
  // live, it would give menu 1 two items numbered 2.
  d.deleted_items = {1};
  d.titles.push_back(menu_title(9, "Old"));
  d.deleted_titles = {2};
  build(d);
  EXPECT_EQ(lines(), std::vector<std::string>{});
}

// Every line of a batch command is looked at; a NAME=value prefix is
// skipped and a quoted program name unquoted.
TEST_F(SetCheckTest, ThePathWarningReadsEveryLine) {
  const std::string tool = tmp.at("bin/tool");
  tmp.write("bin/my tool", "#!/bin/sh\n");
  ::chmod(tmp.at("bin/my tool").c_str(), 0755);
  const struct {
    std::string command;
    std::vector<std::string> missing;
  } cases[] = {
      {"tool\r\nnosuch1 x\r\ntool\r\nnosuch2\r\n", {"nosuch1", "nosuch2"}},
      {"LANG=C FOO=\"a b\" nosuch3 -x", {"nosuch3"}},
      {"LANG=C tool -x", {}},
      {"\"" + tool + "\" -x", {}},
      {"\"" + tmp.at("bin/my tool") + "\" -x", {}},
      {"\"/no/such dir/prog\" -x", {"/no/such dir/prog"}},
      {"@cls\r\n@echo off\r\nset X=1\r\nnosuch4 %1", {"nosuch4"}},
  };
  for (const auto& c : cases) {
    MenuSetDescription d = clean();
    d.items[0].DOSCOMMAND = c.command;
    build(d);
    std::vector<std::string> want;
    for (const std::string& m : c.missing)
      want.push_back("warning: vrx.dbf record 1: command \"" + m + "\" is not found on PATH");
    EXPECT_EQ(lines(), want) << c.command;
  }
}

// A command whose first line begins with #! is a script: a shell script is
// read (never run) by its own shell, and its words are no batch commands.
TEST_F(SetCheckTest, ScriptsAreReadByTheirShell) {
  const std::string at = "vrx.dbf record 4: menu 7, item 2: ";
  const struct {
    const char* what;
    std::string script;
    std::vector<std::string> want;
  } cases[] = {
      {"a sound sh script with its own words",
       "#!/bin/sh\r\nfor f in \"$@\"; do\r\n  nosuchprog \"$f\" | pause\r\ndone\r\n",
       {}},
      {"a sh script with a syntax error",
       "#!/bin/sh\r\nx=1\r\nif [ \"$x\" ]; then\r\n  echo yes\r\nfi )\r\n",
       {at + "script line 5: Syntax error: \")\" unexpected"}},
      {"bash's own syntax in a bash script",
       "#!/bin/bash\r\nfor ((i = 0; i < 2; i++)); do echo $i; done\r\n",
       {}},
      {"a bash script with a syntax error",
       "#!/bin/bash\nif true; then\nfi\n",
       {at + "script line 3: syntax error near unexpected token `fi'"}},
      {"batch parameters in a script",
       "#!/bin/sh\r\necho %1 and %2\r\n",
       {"warning: " + at +
        "%1 in a script is left as it stands; a script reads its arguments as $1 to $9"}},
      {"a script of another interpreter", "#!/usr/bin/env python3\r\nif x:\r\n", {}},
  };
  for (const auto& c : cases) {
    MenuSetDescription d = clean();
    d.items.push_back(command_item(7, 2, "Script", c.script));
    build(d);
    EXPECT_EQ(lines(), c.want) << c.what;
    EXPECT_EQ(status(), c.want.empty() || c.want[0].rfind("warning: ", 0) == 0 ? 0 : 1) << c.what;
  }
}

TEST_F(SetCheckTest, WarnsOfCommandsNotOnPathWithoutFailing) {
  MenuSetDescription d = clean();
  d.items[0].DOSCOMMAND = "cls\r\nnosuchprogram --help\r\n";
  build(d);
  EXPECT_EQ(lines(),
            std::vector<std::string>{
                "warning: vrx.dbf record 1: command \"nosuchprogram\" is not found on PATH"});
  EXPECT_EQ(status(), 0);
}

TEST_F(SetCheckTest, ADamagedIndexIsOneFaultNotACrash) {
  build(clean());
  // The root page's key count far above max.
  patch("vrx.ntx", 1024, "\xff\x7f");
  const auto got = lines();
  ASSERT_EQ(got.size(), 1u);
  // A search that may start only at 0 is a prefix test, so the wording after it stays open. The
  // patched bytes ff 7f, low byte first, are a count of 32767.
  EXPECT_EQ(got[0].rfind("vrx.ntx: damaged: ", 0), 0u) << got[0];
  EXPECT_EQ(status(), 1);
}

TEST_F(SetCheckTest, ASetThatCannotBeReadIsStatusTwo) {
  build(clean());
  fs::remove(tmp.at("s/vrxtitle.dbf"));
  EXPECT_EQ(lines(), std::vector<std::string>{"vrxtitle.dbf: missing"});
  EXPECT_EQ(status(), 2);
  // Twenty bytes are fewer than the 32 of a table header.
  tmp.write("s/vrx.dbf", std::string(20, 'x'));
  EXPECT_EQ(status(), 2);
  EXPECT_EQ(check_status(check_menu_set(tmp.at("nothere"), opts)), 2);
}

TEST_F(SetCheckTest, SettingsOfTheWrongKindAreWarnings) {
  build(clean());
  memvar::Record r;
  r.name = "XALLOWESC";
  r.type = memvar::Type::kNumeric;
  tmp.write("s/settings.dat", memvar::encode({r}));
  EXPECT_EQ(lines(), std::vector<std::string>{
                         "warning: settings.dat record 1: XALLOWESC holds a value of the wrong "
                         "kind; it is ignored"});
}

// The script under check is in no directory while its shell runs, so a
// shell killed at the time limit, or a check that is itself killed, leaves
// nothing behind in $TMPDIR. The stand-in shell reads the script it is
// given and lists $TMPDIR; a second one hangs until it is killed.
TEST(ScriptSyntaxTest, TheScriptIsInNoDirectoryWhileItsShellRuns) {
  test::TempDir tmp;
  const std::string temp = tmp.mkdir("tmp");
  tmp.write("peek",
            "#!/bin/sh\nprintf '%s|%s\\n' \"$(ls -A \"$TMPDIR\")\" \"$(head -n 1 \"$2\")\"\n");
  tmp.write("hang", "#!/bin/sh\nexec sleep 30\n");
  ::chmod(tmp.at("peek").c_str(), 0755);
  ::chmod(tmp.at("hang").c_str(), 0755);
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  ::setenv("TMPDIR", temp.c_str(), 1);

  const auto seen = script_syntax(tmp.at("peek"), "#!/bin/sh\r\necho hi\r\n");
  const auto hung = script_syntax(tmp.at("hang"), "#!/bin/sh\necho hi\n", 200);
  const bool left_empty = fs::is_empty(temp);

  if (old)
    ::setenv("TMPDIR", saved.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  ASSERT_TRUE(seen.has_value());
  EXPECT_FALSE(seen->fault);
  EXPECT_EQ(seen->what, "|#!/bin/sh");
  ASSERT_TRUE(hung.has_value());
  EXPECT_NE(hung->what.find("took too long"), std::string::npos) << hung->what;
  EXPECT_TRUE(left_empty);
}

}  // namespace
}  // namespace qv
