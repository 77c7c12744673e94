// Dumping a set as TOML: a build of the dump gives the same live records,
// memos and settings; what the schema cannot say is named and kept out.
#include "tools/vrxset/toml_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "runtime/failure.h"
#include "sets/set_reader.h"
#include "support/temp_dir.h"
#include "support/wide_set.h"
#include "tools/vrxset/toml_reader.h"

namespace qv::vrxset {
namespace {

// Builds tables whose contents are hard to carry through TOML text. The flag selects whether
// DOSCOMMAND is a memo field, which the dump has to carry over too.
MenuSetDescription awkward(bool memo) {
  MenuSetDescription d;
  d.doscommand_memo = memo;
  // A leading blank, quotes, a backslash, control bytes and bytes above 127: each needs quoting,
  // an escape or a code page conversion in the dump.
  ItemRecord cmd = command_item(1, 1, " \"Quoted\" \\ and \x01\x02 \xB0\xDB",
                                "echo one\r\necho two\r\n", "Help with \t a tab");
  cmd.ARGPROMPT = "Which?";
  cmd.LASTARGS = "a b  c";
  cmd.PASSWORD = "Pass word";
  // Lone CR and LF must not be merged into or turned into CR LF.
  ItemRecord lone = command_item(1, 2, "Lone bytes", "a\rb\nc\r\r\nd");
  // TOML drops a line break directly after opening multi-line quotes, so a text that begins with
  // empty lines loses one unless the writer allows for it.
  ItemRecord text = text_item(1, 3, "Text", "\r\n\r\nafter two empty lines\r\n", 70, 3);
  ItemRecord sub = submenu_item(1, 4, "Sub", 42, "Opens 42");
  sub.DOSCOMMAND = "left over";  // fields its kind does not use are kept
  d.items = {cmd, lone, text, sub, command_item(42, 1, "Deep", "true")};
  d.titles = {menu_title(1, "Main"), menu_title(42, "Forty-two")};
  // The two ends of the colour range; 0 must not be mistaken for a colour that was not given.
  d.titles[1].FMENHCLR = 0;
  d.titles[1].FMFRAMECLR = 255;
  return d;
}

// Starts from the initial settings and changes a few, so the dump has both values to leave out and
// values to write.
std::vector<memvar::Record> odd_settings() {
  std::vector<memvar::Record> s = default_settings("ONE");
  for (memvar::Record& r : s) {
    if (r.name == "XSCRIMAGE") {
      r.text.clear();
      // As 7 and 256 have no common factor, each 256 steps pass through every byte value once, 26
      // included.
      for (int i = 0; i < 4000; ++i) r.text.push_back(static_cast<char>(i * 7 % 256));
      r.text += "\r\n\r";
    }
    if (r.name == "XCURRTITLE")
      r = {"XCURRTITLE", memvar::Type::kCharacter, "Main", 0, 10, 0, false};
    if (r.name == "XMENUHIST") r.text = "     1    42";
    // A fraction, so a number written as an integer would be noticed.
    if (r.name == "XINACTMINS") r.number = 2.5;
    if (r.name == "XLAN_ENV") r.logical = true;
  }
  return s;
}

TEST(Dump, BuildOfADumpGivesTheSameSet) {
  for (bool memo : {true, false}) {
    test::TempDir tmp;
    MenuSet original;
    original.tables = awkward(memo);
    original.settings = odd_settings();
    write_menu_set(tmp.mkdir("one"), original);
    // The comparison is between two sets read from disk, not with the description built in memory,
    // so that both sides have gone through the same writing and reading.
    const MenuSet first = read_menu_set(tmp.at("one"));

    const DumpResult dumped = dump_toml(first, "ONE");
    EXPECT_TRUE(dumped.left_out.empty()) << dumped.left_out.front();
    // Read under another name on purpose: the settings can match below only if the set_name in the
    // text wins over this argument.
    const TomlSetResult again = read_toml_set(dumped.text, "TWO");
    ASSERT_TRUE(again.set) << again.problems.front().line << ": " << again.problems.front().message
                           << "\n"
                           << dumped.text;
    write_menu_set(tmp.mkdir("two"), *again.set);
    const MenuSet second = read_menu_set(tmp.at("two"));

    EXPECT_EQ(second.tables.items, first.tables.items);
    EXPECT_EQ(second.tables.titles, first.tables.titles);
    // Checked apart from the items, as the kind of the field is a property of the table and not of
    // a record.
    EXPECT_EQ(second.tables.doscommand_memo, memo);
    EXPECT_EQ(second.settings, first.settings);
    // A second dump must repeat the first byte for byte. It is given the name ONE again because
    // the name stands in the heading.
    EXPECT_EQ(dump_toml(second, "ONE").text, dumped.text);
  }
}

TEST(Dump, InitialValuesAreLeftOutOfTheText) {
  test::TempDir tmp;
  MenuSet set;
  set.tables.items = {command_item(1, 1, "Only", "true")};
  set.tables.titles = {menu_title(1, "Main")};
  set.settings = default_settings("S");
  write_menu_set(tmp.mkdir("s"), set);
  // The whole text is compared, so a key written with its initial value fails the test. The
  // [settings] header with the set's name remains; without that table the set would be read as
  // having no settings.
  EXPECT_EQ(dump_toml(read_menu_set(tmp.at("s")), "S").text,
            "# Menu set S, written by vrxset dump.\n"
            "\n[set]\n"
            "\n[settings]\nset_name = \"S\"\n"
            "\n[[menu]]\nnumber = 1\ntitle = \"Main\"\n"
            "\n[[menu.item]]\ntext = \"Only\"\nkind = \"command\"\ncommand = \"true\"\n");
}

TEST(Dump, NamesWhatTheSchemaCannotSay) {
  struct Case {
    const char* what;
    // Receives the tables and the settings of a good set and spoils one thing in them; each lambda
    // leaves the argument it does not need unnamed.
    std::function<void(MenuSetDescription&, std::vector<memvar::Record>&)> change;
    std::string note;
  };
  // The notes count from 1 while the changes use indexes: deleted_items = {1} is reported as
  // record 2, and items[1] stands in place 2.
  const std::vector<Case> cases = {
      {"a deleted record", [](auto& d, auto&) { d.deleted_items = {1}; },
       "vrx.dbf record 2: marked deleted, left out"},
      {"misnumbered items", [](auto& d, auto&) { d.items[1].ITEMNUMBER = 5; },
       "menu 1: items not numbered 1, 2, ... in key order (item number 5 in place 2); the file "
       "numbers them in order"},
      {"an unknown type", [](auto& d, auto&) { d.items[0].ITEMTYPE = 7; },
       "menu 1 item 1: unknown item type 7 (First)"},
      {"items without a title", [](auto& d, auto&) { d.titles.pop_back(); },
       "menu 2 has items but no title record; the file gives it one"},
      {"a second title", [](auto& d, auto&) { d.titles.push_back(menu_title(1, "Again")); },
       "a second title record of menu 1 (never shown): Again"},
      {"a setting of no name",
       [](auto&, auto& s) {
         s.push_back({"XFOO", memvar::Type::kLogical, "", 0, 10, 0, false});
       },
       "settings.dat: XFOO, which is no setting"},
      {"a setting of the wrong kind",
       [](auto&, auto& s) { s[0] = {"XALLOWESC", memvar::Type::kNumeric, "", 1, 10, 0, false}; },
       "settings.dat: XALLOWESC holds a value of the wrong kind"},
  };
  for (const Case& c : cases) {
    test::TempDir tmp;
    MenuSet set;
    // The smallest set that serves all cases: two items in menu 1, so one can be misnumbered, and
    // a second menu that can lose its title.
    set.tables.items = {command_item(1, 1, "First", "true"), submenu_item(1, 2, "Second", 2),
                        command_item(2, 1, "Inner", "true")};
    set.tables.titles = {menu_title(1, "Main"), menu_title(2, "Inner")};
    set.settings = default_settings("S");
    // Done before the set is written, so the dump meets the oddity as it comes from the files.
    c.change(set.tables, *set.settings);
    write_menu_set(tmp.mkdir("s"), set);
    const DumpResult r = dump_toml(read_menu_set(tmp.at("s")), "S");
    EXPECT_NE(std::find(r.left_out.begin(), r.left_out.end(), c.note), r.left_out.end())
        << c.what << "\n"
        << r.text;
    // The note must also stand in the TOML text as a comment, so that whoever has only the dump
    // sees what was left out.
    EXPECT_NE(r.text.find("#   " + c.note + "\n"), std::string::npos) << c.what;
  }
}

// A dump holds only what a build accepts: what another writer's tables
// hold beyond it is cut to what the runner shows or offers, with a note,
// and the dump builds again.
TEST(Dump, WritesOnlyWhatABuildAccepts) {
  struct Case {
    const char* what;
    std::function<void(MenuSetDescription&)> change;
    std::string note;
    std::function<void(const MenuSetDescription&)> built;
  };
  const std::string wide(150, 'a');
  const std::vector<Case> cases = {
      {"arguments typed last wider than 100",
       [&](auto& d) { d.items[0].LASTARGS = std::string(100, 'x') + wide; },
       "menu 1 item 1: last_arguments of 250 characters cut to the 100 that the runner offers",
       [](const auto& d) { EXPECT_EQ(d.items[0].LASTARGS, std::string(100, 'x')); }},
      {"an item text wider than its field", [&](auto& d) { d.items[0].NAME = wide; },
       "menu 1 item 1: text of 150 characters cut to 60",
       [](const auto& d) { EXPECT_EQ(d.items[0].NAME, std::string(60, 'a')); }},
      {"a title wider than its field", [&](auto& d) { d.titles[0].TITLE = wide; },
       "menu 1: title of 150 characters cut to 60",
       [](const auto& d) { EXPECT_EQ(d.titles[0].TITLE, std::string(60, 'a')); }},
      {"a line break in a help text", [](auto& d) { d.items[0].HELPMSG = "one\r\ntwo"; },
       "menu 1 item 1: help holds line breaks, written as blanks",
       [](const auto& d) { EXPECT_EQ(d.items[0].HELPMSG, "one  two"); }},
      {"more than 99 items",
       [](auto& d) {
         for (int i = 2; i <= 101; ++i) d.items.push_back(command_item(1, i, "More", "true"));
       },
       "menu 1: 101 items, more than 99; the last 2 are left out",
       [](const auto& d) { EXPECT_EQ(d.items.size(), 99u); }},
  };
  for (const Case& c : cases) {
    MenuSet set;
    set.tables.items = {command_item(1, 1, "First", "true")};
    set.tables.items[0].ARGPROMPT = "Which?";
    set.tables.titles = {menu_title(1, "Main")};
    c.change(set.tables);
    const DumpResult r = dump_toml(set, "S");
    EXPECT_NE(std::find(r.left_out.begin(), r.left_out.end(), c.note), r.left_out.end())
        << c.what << "\n"
        << r.text;
    const TomlSetResult back = read_toml_set(r.text, "S");
    ASSERT_TRUE(back.set) << c.what << ": " << back.problems.front().message << "\n" << r.text;
    c.built(back.set->tables);
  }
}

TEST(Dump, OtherFieldLayoutsAreNamed) {
  test::TempDir tmp;
  test::build_wide_set(tmp.mkdir("w"), {{"An item", "Its help"}}, "Wide");
  const DumpResult r = dump_toml(read_menu_set(tmp.at("w")), "W");
  // A different layout is reported but does not stop the dump: the field is 200 wide here and 60
  // in the sets this tool writes.
  EXPECT_NE(std::find(r.left_out.begin(), r.left_out.end(),
                      "vrx.dbf: field NAME C 200, the set writer writes NAME C 60"),
            r.left_out.end());
  // Texts that fit the set writer's fields still come through.
  const TomlSetResult back = read_toml_set(r.text, "W");
  ASSERT_TRUE(back.set);
  EXPECT_EQ(back.set->tables.items[0].NAME, "An item");
}

// The dump that reads the set's files a record at a time writes the text
// and the notes that the dump of the whole set in memory writes.
TEST(Dump, RecordByRecordGivesTheSameText) {
  struct Case {
    const char* what;
    std::function<void(MenuSet&)> make;
  };
  const std::vector<Case> cases = {
      {"awkward texts, memo commands",
       [](MenuSet& s) {
         s.tables = awkward(true);
         s.settings = odd_settings();
       }},
      {"awkward texts, character commands", [](MenuSet& s) { s.tables = awkward(false); }},
      {"memos longer than a read",
       [](MenuSet& s) {
         std::string long_text;
         for (int i = 0; i < 3000; ++i) long_text += "line " + std::to_string(i) + "\r\n";
         s.tables.items = {command_item(1, 1, "Long", long_text),
                           text_item(1, 2, "Shown", long_text, 70, 3000)};
         s.tables.titles = {menu_title(1, "Main")};
       }},
      {"faults of every kind, items out of record order",
       [](MenuSet& s) {
         auto& d = s.tables;
         for (int i = 101; i >= 1; --i) d.items.push_back(command_item(3, i / 2.0, "Many", "true"));
         d.items.push_back(command_item(0, 1, "Menu nought", "true"));
         d.items.push_back(command_item(2, 5, "Misnumbered", "true"));
         d.items.push_back(submenu_item(1, 1, "Nowhere", 77));
         d.items.push_back(command_item(1, 2, "Odd type", "true"));
         d.items.back().ITEMTYPE = 9;
         d.items.push_back(command_item(4, 1, "No title", "true"));
         d.titles = {menu_title(3, "Three"), menu_title(1, "Main"), menu_title(2, "Two"),
                     menu_title(1, "Again"), menu_title(-1, "Negative")};
         d.deleted_items = {0, 50};
         d.deleted_titles = {2};
         s.settings = default_settings("S");
         s.settings->push_back({"XFOO", memvar::Type::kLogical, "", 0, 10, 0, false});
       }},
  };
  for (const Case& c : cases) {
    test::TempDir tmp;
    MenuSet set;
    c.make(set);
    write_menu_set(tmp.mkdir("s"), set);
    const DumpResult whole = dump_toml(read_menu_set(tmp.at("s")), "S");
    std::ostringstream text;
    const std::vector<std::string> notes = dump_toml(SetFile(tmp.at("s")), "S", text);
    EXPECT_EQ(text.str(), whole.text) << c.what;
    EXPECT_EQ(notes, whole.left_out) << c.what;
  }
  test::TempDir tmp;
  test::build_wide_set(tmp.mkdir("w"), {{"An item", "Its help"}}, "Wide");
  std::ostringstream text;
  EXPECT_EQ(dump_toml(SetFile(tmp.at("w")), "W", text),
            dump_toml(read_menu_set(tmp.at("w")), "W").left_out);
  EXPECT_EQ(text.str(), dump_toml(read_menu_set(tmp.at("w")), "W").text);
}

// A memo that cannot be read fails the dump as it fails reading the set,
// and nothing of the text is written.
TEST(Dump, RecordByRecordFailsOnADamagedMemoBeforeWriting) {
  test::TempDir tmp;
  MenuSet set;
  set.tables.items = {command_item(1, 1, "First", "true"),
                      command_item(1, 2, "Second", std::string(3000, 'x'))};
  set.tables.titles = {menu_title(1, "Main")};
  write_menu_set(tmp.mkdir("s"), set);
  std::filesystem::resize_file(tmp.at("s") + "/vrx.dbt", 1024);
  EXPECT_THROW(read_menu_set(tmp.at("s")), Failure);
  std::ostringstream text;
  EXPECT_THROW(dump_toml(SetFile(tmp.at("s")), "S", text), Failure);
  EXPECT_EQ(text.str(), "");
}

}  // namespace
}  // namespace qv::vrxset
