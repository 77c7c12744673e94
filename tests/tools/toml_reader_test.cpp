// The TOML text of a set: every key into its field, colours and code page
// 437 both ways, and bad input named by line with nothing kept.
#include "tools/vrxset/toml_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "tools/vrxset/colours.h"
#include "tools/vrxset/set_text.h"

namespace qv::vrxset {
namespace {

// Menu numbers 1 and 20 leave a gap on purpose, so that a number taken from a menu's position
// would show. Some keys are left out, such as the frame colour of menu 1, to let the tests see the
// defaults.
const char* const kFull = R"([set]

[settings]
idle_minutes = 0
help_text = "Call 555 for help"
esc_leaves = false
lan_batch_dir = "\\batch"
frame_colour = 31

[[menu]]
number = 1
title = "Main"
highlight = "N/W*"

[[menu.item]]
text = "List"
help = "Lists a directory"
kind = "command"
command = """
ls %1
pause
"""
arguments = "Which directory?"
last_arguments = "/tmp"
password = "Secret"

[[menu.item]]
text = "Tools"
kind = "submenu"
submenu = 20

[[menu]]
number = 20
title = "Tools ─ more"

[[menu.item]]
text = "About"
kind = "text"
display = "Line one\nA longer line two"

[[menu.item]]
text = "Sized"
kind = "text"
display = "x"
text_width = 30
text_lines = 4
)";

TEST(TomlSet, EveryKeyReachesItsField) {
  const TomlSetResult r = read_toml_set(kFull, "SALES");
  // The message after << is evaluated only when the assertion fails, so front() is not called on
  // the empty problem list of a good read.
  ASSERT_TRUE(r.set) << r.problems.front().line << ": " << r.problems.front().message;
  const MenuSetDescription& d = r.set->tables;
  // Items of all menus lie in one list in file order: two of menu 1, then two of menu 20.
  ASSERT_EQ(d.items.size(), 4u);
  const ItemRecord& list = d.items[0];
  EXPECT_EQ(list.MENUNUMBER, 1);
  EXPECT_EQ(list.ITEMNUMBER, 1);
  EXPECT_EQ(list.ITEMTYPE, kCommandItem);
  // TOML drops the line break right after the opening quotes but keeps the one before the closing
  // quotes, hence the final CR LF. Each LF is stored as CR LF.
  EXPECT_EQ(list.DOSCOMMAND, "ls %1\r\npause\r\n");
  EXPECT_EQ(list.ARGPROMPT, "Which directory?");
  EXPECT_EQ(list.LASTARGS, "/tmp");
  EXPECT_EQ(list.PASSWORD, "Secret");
  EXPECT_EQ(d.items[1].SUBMENUNUM, 20);
  EXPECT_EQ(d.items[1].ITEMNUMBER, 2);
  const ItemRecord& about = d.items[2];
  EXPECT_EQ(about.MENUNUMBER, 20);
  // Item numbers are not in the text; they are counted from 1 again in each menu.
  EXPECT_EQ(about.ITEMNUMBER, 1);
  EXPECT_EQ(about.DISPLAYTEX, "Line one\r\nA longer line two");
  // The width is that of the longest line: "Line one" has 8 characters, "A longer line two" has
  // 17.
  EXPECT_EQ(about.DTWIDTH, 17);  // computed from the text
  EXPECT_EQ(about.DTLINES, 2);
  // The text "x" alone would give a width and a line count of 1, so 30 and 4 show that given sizes
  // win.
  EXPECT_EQ(d.items[3].DTWIDTH, 30);  // given
  EXPECT_EQ(d.items[3].DTLINES, 4);
  ASSERT_EQ(d.titles.size(), 2u);
  // N/W* is foreground 0, background 7 * 16 = 112, and 128 for the star: 240.
  EXPECT_EQ(d.titles[0].FMENHCLR, 240);
  EXPECT_EQ(d.titles[0].FMFRAMECLR, 63);            // not given: the default
  EXPECT_EQ(d.titles[1].TITLE, "Tools \xC4 more");  // U+2500 is CP437 196
}

TEST(TomlSet, SettingsByNameOverTheInitialValues) {
  const TomlSetResult r = read_toml_set(kFull, "SALES");
  ASSERT_TRUE(r.set && r.set->settings);
  std::map<std::string, memvar::Record> by_name;
  // Copied into a map because the order of the records does not matter here. A repeated name would
  // overwrite the earlier record and make the count below fall short.
  for (const auto& rec : *r.set->settings) by_name[rec.name] = rec;
  // The text gives five settings; the other records are filled in with their initial values.
  EXPECT_EQ(by_name.size(), 29u);
  EXPECT_EQ(by_name["XINACTMINS"].number, 0);
  EXPECT_EQ(by_name["XUSERHELP"].text, "Call 555 for help");
  EXPECT_FALSE(by_name["XALLOWESC"].logical);
  EXPECT_EQ(by_name["XBATCHDIR"].type, memvar::Type::kCharacter);
  EXPECT_EQ(by_name["XBATCHDIR"].text, "\\batch");
  EXPECT_EQ(by_name["XGFRAMECLR"].number, 31);
  // No key of the text names the set, so the name comes from the second argument.
  EXPECT_EQ(by_name["XCURRSET"].text, "SALES");
  EXPECT_TRUE(by_name["XDISPTIME"].logical);  // not given: initial
  // Without a [settings] table the set has no settings at all, which differs from a set with the
  // initial values.
  EXPECT_FALSE(read_toml_set("[set]\n", "S").set->settings.has_value());
}

TEST(TomlSet, BadInputNamesItsLineAndGivesNoSet) {
  const std::string huge(70000, 'x');
  // One faulty text with the line and message its first problem must have. An empty message means
  // that only the line is checked.
  struct Case {
    std::string text;
    long line;
    std::string message;
  };
  const std::string menu = "[set]\n[[menu]]\nnumber = 1\ntitle = \"M\"\n";
  const std::vector<Case> cases = {
      {"[[menu]]\nnumber = 1\ntitle = \"M\"\n", 1,
       "no [set] table (it is required, and may be empty)"},
      {menu + "colour = 3\n", 5, "unknown key colour in [[menu]]"},
      {"[set]\n[[menu]]\nnumber = \"one\"\ntitle = \"M\"\n", 3, "number must be a whole number"},
      {"[set]\n[[menu]]\nnumber = 0\ntitle = \"M\"\n", 3, "number must be 1 to 999999"},
      {"[set]\n[[menu]]\ntitle = \"M\"\n", 2, "[[menu]] without number"},
      {menu + "[[menu]]\nnumber = 1\ntitle = \"N\"\n", 6,
       "menu 1 is defined twice (first at line 2)"},
      {menu + "[[menu.item]]\ntext = \"T\"\nkind = \"submenu\"\nsubmenu = 4\n", 8,
       "submenu 4 opens a menu that the file does not define"},
      {menu + "[[menu.item]]\ntext = \"T\"\nkind = \"command\"\n", 5,
       "a command item needs command"},
      {menu + "[[menu.item]]\nkind = \"command\"\ncommand = \"x\"\n", 5,
       "[[menu.item]] without text"},
      {menu + "[[menu.item]]\ntext = \"T\"\nkind = \"program\"\n", 7,
       "kind must be \"command\", \"submenu\" or \"text\""},
      {menu + "[[menu.item]]\ntext = \"" + std::string(61, 'a') +
           "\"\nkind = \"text\"\ndisplay = \"d\"\n",
       6, "text: text of 61 characters is longer than its field (60)"},
      {menu + "[[menu.item]]\ntext = \"T\"\nkind = \"command\"\ncommand = \"x\"\npassword = "
              "\"elevenchars\"\n",
       9, "password: text of 11 characters is longer than its field (10)"},
      {menu + "highlight = \"W/Q\"\n", 5,
       "highlight: no such colour \"W/Q\" (a number 0-255, or FG/BG with N B G BG R RB GR W, + and "
       "*)"},
      {menu + "frame = 256\n", 5, "frame must be 0 to 255"},
      {menu + "[[menu.item]]\ntext = \"T\"\nkind = \"command\"\ncommand = \"" + huge + "\"\n", 8,
       "command: text of 70000 characters is longer than its field (65535)"},
      {menu + "[[menu.item]]\ntext = \"\u20ac\"\nkind = \"text\"\ndisplay = \"d\"\n", 6,
       "text: character U+20AC has no code page 437 form"},
      {menu + "[[menu.item]]\ntext = \"T\"\nkind = \"text\"\ndisplay = \"a\u2192b\"\n", 8,
       "display: the character \u2192 (byte 26) ends a stored text and cannot stand in one"},
      {"[set]\n[settings]\nidle_minutes = \"five\"\n", 3, "idle_minutes must be a number"},
      {"[set]\n[settings]\nshadow = true\n", 3, "unknown key shadow in [settings]"},
      {"[set]\ncommand_field = \"blob\"\n", 2, "command_field must be \"memo\" or \"character\""},
      {"[set]\n[[menu]\n", 2, ""},  // a TOML syntax error: toml++'s own words
      // Menus numbered from 10: the runner would show an empty untitled menu 1.
      {"[set]\n[[menu]]\nnumber = 10\ntitle = \"M\"\n[[menu.item]]\ntext = \"T\"\nkind = "
       "\"submenu\"\nsubmenu = 20\n[[menu]]\nnumber = 20\ntitle = \"N\"\n",
       2, "no menu 1: the top menu, which the runner shows first, is required"},
  };
  for (const Case& c : cases) {
    const TomlSetResult r = read_toml_set(c.text, "S");
    EXPECT_FALSE(r.set) << c.message;
    // ASSERT, because front() on an empty list would be undefined.
    ASSERT_FALSE(r.problems.empty()) << c.message;
    EXPECT_EQ(r.problems.front().line, c.line) << c.message;
    if (!c.message.empty()) {
      EXPECT_EQ(r.problems.front().message, c.message);
    }
  }
}

TEST(TomlSet, EveryProblemOfAFileIsReported) {
  const TomlSetResult r = read_toml_set(
      "[set]\n[[menu]]\nnumber = 1\ntitle = 5\nframe = \"X/Y\"\n[[menu.item]]\nkind = \"text\"\n",
      "S");
  ASSERT_EQ(r.problems.size(), 4u);
  EXPECT_EQ(r.problems[0].line, 4);
  EXPECT_EQ(r.problems[1].line, 5);
  EXPECT_EQ(r.problems[2].line, 6);  // no text, and no display: one line each
  EXPECT_EQ(r.problems[3].line, 6);
}

TEST(TomlSet, MoreThanNinetyNineItemsIsAProblem) {
  std::string text = "[set]\n[[menu]]\nnumber = 1\ntitle = \"M\"\n";
  // One item more than the 99 a menu may hold, each exactly four lines long, which the line sum
  // below relies on.
  for (int i = 1; i <= 100; ++i)
    text += "[[menu.item]]\ntext = \"x\"\nkind = \"command\"\ncommand = \"c\"\n";
  const TomlSetResult r = read_toml_set(text, "S");
  ASSERT_FALSE(r.set);
  EXPECT_EQ(r.problems.front().message, "menu 1 has more than 99 items");
  EXPECT_EQ(r.problems.front().line, 5 + 99 * 4);
}

// A file large enough to be read in pieces gives the set and the lines of a
// file read whole, also when a piece would begin inside a multi-line string
// (a line "[[menu]]" at the end of every display text).
TEST(TomlSet, LargeFilesReadInPiecesAsWhole) {
  // The second round puts a line that looks like a menu header inside each string. A split made
  // there would cut the string in two.
  for (bool in_strings : {false, true}) {
    std::string text = "[set]\n";
    const int menus = 4000;
    for (int m = 1; m <= menus; ++m) {
      text += "\n[[menu]]\nnumber = " + std::to_string(m) + "\ntitle = \"Menu " +
              std::to_string(m) + "\"\n[[menu.item]]\ntext = \"Item\"\nkind = \"text\"\n" +
              "display = \"\"\"\n" + std::string(600, 'w') + "\n" +
              (in_strings ? "[[menu]]\n" : "") + "\"\"\"\n";
    }
    // Guards the test itself: were the text made smaller, it might be read whole and prove nothing
    // about pieces. The 600-character displays of 4000 menus alone pass 2 MiB.
    ASSERT_GT(text.size(), 2u << 20);
    const TomlSetResult r = read_toml_set(text, "S");
    ASSERT_TRUE(r.set);
    // Neither a menu lost at a seam nor a false one from inside a string may change the count.
    ASSERT_EQ(r.set->tables.titles.size(), static_cast<size_t>(menus));
    EXPECT_EQ(r.set->tables.titles.back().MENUNUMBER, menus);
    EXPECT_EQ(r.set->tables.items.back().MENUNUMBER, menus);
    // The closing quotes stand on a line of their own, so the last line break belongs to the text,
    // and the header-like line must come back as text.
    EXPECT_EQ(r.set->tables.items.back().DISPLAYTEX,
              std::string(600, 'w') + "\r\n" + (in_strings ? "[[menu]]\r\n" : ""));

    // The clash is between the first menu and the very last, so it is found only if menu numbers
    // are compared across the whole file.
    const std::string bad = text + "\n[[menu]]\nnumber = 1\ntitle = \"Again\"\n";
    // The text ends in a line break, so its count of breaks is its count of lines. After it come
    // an empty line, the header and the number key, which is where the problem is reported: hence
    // + 3.
    const long line = static_cast<long>(std::count(text.begin(), text.end(), '\n')) + 3;
    const TomlSetResult b = read_toml_set(bad, "S");
    ASSERT_FALSE(b.set);
    EXPECT_EQ(b.problems.front().line, line) << in_strings;
    EXPECT_EQ(b.problems.front().message, "menu 1 is defined twice (first at line 3)");
  }
}

// What a sink is given: the records after its last begin().
struct Recorded : SetRecordSink {
  int begins = 0;
  bool memo = true;
  std::vector<TitleRecord> titles;
  std::vector<ItemRecord> items;
  void begin(bool doscommand_memo) override {
    ++begins;
    memo = doscommand_memo;
    titles.clear();
    items.clear();
  }
  void add(const TitleRecord& t) override { titles.push_back(t); }
  void add(const ItemRecord& r) override { items.push_back(r); }
};

// Read a piece at a time, the records of a large file reach the sink in
// file order, the same as the whole set read in memory, also when the
// reader has to start over on the whole text (a piece after the first
// begins inside a multi-line string); a file with a problem in its first
// menu hands on nothing.
TEST(TomlSet, RecordsReachTheSinkAsTheyAreRead) {
  for (bool in_strings : {false, true}) {
    std::string text = "[set]\ncommand_field = \"character\"\n[settings]\nidle_minutes = 3\n";
    for (int m = 1; m <= 3000; ++m) {
      text += "\n[[menu]]\nnumber = " + std::to_string(m) + "\ntitle = \"Menu\"\n";
      for (int i = 0; i < 3; ++i)
        text += "[[menu.item]]\ntext = \"Item\"\nkind = \"text\"\ndisplay = \"\"\"\n" +
                std::string(200, 'w') + "\n" + (in_strings && m > 500 ? "[[menu]]\n" : "") +
                "\"\"\"\n";
    }
    ASSERT_GT(text.size(), 1u << 20);
    Recorded sink;
    const TomlStreamResult r = stream_toml_set(text, "S", sink);
    ASSERT_TRUE(r.problems.empty()) << r.problems.front().message;
    const TomlSetResult whole = read_toml_set(text, "S");
    ASSERT_TRUE(whole.set);
    EXPECT_EQ(sink.begins, in_strings ? 2 : 1);
    EXPECT_FALSE(sink.memo);
    EXPECT_FALSE(r.doscommand_memo);
    EXPECT_EQ(r.settings, whole.set->settings);
    EXPECT_EQ(sink.titles, whole.set->tables.titles);
    EXPECT_EQ(sink.items, whole.set->tables.items);
    ASSERT_EQ(sink.items.size(), 9000u);
    EXPECT_EQ(sink.items.back().MENUNUMBER, 3000);

    Recorded none;
    std::string bad = text;
    bad.replace(bad.find("title = \"Menu\""), 14, "title = 7     ");
    const TomlStreamResult b = stream_toml_set(bad, "S", none);
    ASSERT_EQ(b.problems.size(), 1u);
    EXPECT_EQ(b.problems[0].message, "title must be a string");
    EXPECT_TRUE(none.titles.empty());
    EXPECT_TRUE(none.items.empty());
  }
}

// In a file read in pieces, [set] and [settings] count wherever they
// stand, and [set]'s command field reaches the items of every piece.
TEST(TomlSet, TheHeadsOfALargeFileCountWhereverTheyStand) {
  const auto menu = [](int m, size_t command) {
    return "[[menu]]\nnumber = " + std::to_string(m) + "\ntitle = \"Menu\"\n[[menu.item]]\n" +
           "text = \"Run\"\nkind = \"command\"\ncommand = \"" + std::string(command, 'c') +
           "\"\n\n";
  };
  std::string menus;
  for (int m = 1; m <= 8000; ++m) menus += menu(m, 250);
  const std::string set = "[set]\ncommand_field = \"character\"\n\n";
  const std::string settings = "[settings]\nidle_minutes = 7\n\n";
  for (const std::string& text :
       {set + settings + menus, set + menus + settings, menus + settings + set}) {
    ASSERT_GT(text.size(), 2u << 20);
    const TomlSetResult r = read_toml_set(text, "S");
    ASSERT_TRUE(r.set) << r.problems.front().line << ": " << r.problems.front().message;
    EXPECT_FALSE(r.set->tables.doscommand_memo);
    ASSERT_EQ(r.set->tables.items.size(), 8000u);
    ASSERT_TRUE(r.set->settings);
    bool seen = false;
    for (const auto& rec : *r.set->settings)
      if (rec.name == "XINACTMINS") seen = rec.number == 7;
    EXPECT_TRUE(seen);
  }
  // A command too long for the character field in the last piece.
  const std::string text = set + menus + menu(8001, 300);
  const long line = static_cast<long>(std::count(text.begin(), text.end(), '\n')) - 1;
  const TomlSetResult r = read_toml_set(text, "S");
  ASSERT_FALSE(r.set);
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_EQ(r.problems[0].line, line);
  EXPECT_NE(r.problems[0].message.find("(254)"), std::string::npos) << r.problems[0].message;
}

TEST(Colours, NamesAndNumbers) {
  // The value is the foreground, plus 8 for +, plus 16 times the background, plus 128 for *.
  // R+/RB* is 4 + 8 + 5 * 16 + 128 = 220. The pair gb/r shows that neither case nor the order of
  // the two letters matters.
  const std::vector<std::pair<std::string, int>> cases = {
      {"W+/B", 31},  {"GR+/N", 14}, {"N/W*", 240}, {"BG+/B", 27},   {"N/GR*", 224},
      {"W+/BG", 63}, {"gb/r", 67},  {"RB/G", 37},  {"R+/RB*", 220},
  };
  for (const auto& [name, value] : cases) EXPECT_EQ(parse_colour(name), value) << name;
  // Both halves are required, + belongs only to the foreground and * only to the background, each
  // at most once.
  for (const char* bad :
       {"", "W", "W+", "/B", "W/", "Q/B", "WW/B", "NB/R", "W++/B", "W/B**", "W*/B"})
    EXPECT_EQ(parse_colour(bad), std::nullopt) << bad;
  // Tested from number to name and back, since one number can have several spellings, such as BG
  // and GB.
  for (int a = 0; a < 256; ++a) EXPECT_EQ(parse_colour(colour_name(a)), a) << a;
  EXPECT_EQ(colour_name(63), "W+/BG");
}

// Every byte but 26 survives a TOML string and its reading, in one-line and
// in multi-line form, lone CR and LF bytes included.
TEST(SetText, EveryByteGoesBothWays) {
  std::string all;
  // Byte 26 is skipped because the reader rejects it: it ends a stored text.
  for (int c = 0; c < 256; ++c)
    if (c != 0x1A) all.push_back(static_cast<char>(c));
  // The second text mixes CR LF, lone CR and lone LF next to each other, where a reader that
  // normalises line ends would change bytes. The third is nothing but a line end.
  for (const std::string& bytes : {all, all + "\r\nnext line\r\n\r\r\n\n\r", std::string("\r\n")}) {
    // The item's text takes the one-line form and is cut to 60 bytes, the length of its field; the
    // display takes the multi-line form with everything.
    const std::string doc = "[set]\n[[menu]]\nnumber = 1\ntitle = \"M\"\n[[menu.item]]\ntext = " +
                            toml_string(bytes.substr(0, 60), false) +
                            "\nkind = \"text\"\ndisplay = " + toml_string(bytes) + "\n";
    const TomlSetResult r = read_toml_set(doc, "S");
    ASSERT_TRUE(r.set) << r.problems.front().message;
    // Both sides are std::string, so the comparison runs past the zero byte at the start.
    EXPECT_EQ(r.set->tables.items[0].DISPLAYTEX, bytes);
    EXPECT_EQ(r.set->tables.items[0].NAME, bytes.substr(0, 60));
  }
}

TEST(SetText, AnEscapedCarriageReturnBeforeALineBreakIsOneLineEnd) {
  std::string why;
  // The existing CR LF stays as it is and only the lone LF gains a CR; a plain replacement of LF
  // would give CR CR LF.
  EXPECT_EQ(to_cp437("a\r\nb\nc", &why), "a\r\nb\r\nc");
  EXPECT_EQ(to_cp437("\xe2\x99\xaa", &why), "\r");  // the glyph of 13
  // The byte FF cannot occur in UTF-8. The result is then empty and the reason is left in why.
  EXPECT_EQ(to_cp437("\xff", &why), std::nullopt);
  EXPECT_EQ(why, "text that is not UTF-8");
}

}  // namespace
}  // namespace qv::vrxset
