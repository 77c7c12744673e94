// Importing pdmenu rc files: the sample of the rc file's description, the
// flags, groups, files read in, and what has no equivalent.
#include "tools/vrxset/pdmenu.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "tools/vrxset/toml_reader.h"

namespace qv::vrxset {
namespace {

// The tests below quote this text by place: the origin and line in "pdmenurc:8: nop" count from
// its first line, so a line added or moved here shifts those expected numbers as well as the item
// and menu indexes.
const char* const kSample =
    "title:Welcome\n"
    "color:desktop:blue:blue\n"
    "menu:main:Main Menu:Things to do\n"
    "\texec:_Mail::mutt\n"
    "\texec:_Who is on:pause:who\n"
    "\texec:_Finger:edit,pause:finger ~Finger whom?:root~\n"
    "\tshow:_Games..::games\n"
    "\tnop\n"
    "\texit:E_xit\n"
    "menu:games:Games:Something to play\n"
    "\texec:_Adventure:pause:/usr/games/adventure\n"
    "\texit:_Back\n";

// Takes rc text through both stages, import to TOML and then the TOML reader, so a test can assert
// on table fields. It uses EXPECT because ASSERT cannot stand in a function that returns a value;
// on failure the caller gets an empty set and its own size checks fail next.
MenuSet imported(const std::string& rc, const std::string& origin = "test.rc") {
  std::string error;
  const auto toml = import_pdmenu_text(rc, origin, &error);
  EXPECT_TRUE(toml) << error;
  const TomlSetResult r = read_toml_set(toml.value_or(""), "S");
  EXPECT_TRUE(r.set) << (r.problems.empty() ? "" : r.problems.front().message) << "\n" << *toml;
  return r.set.value_or(MenuSet{});
}

TEST(Pdmenu, TheSampleImportsAndBuilds) {
  std::string error;
  const std::string toml = *import_pdmenu_text(kSample, "pdmenurc", &error);
  for (const char* comment :
       {"#   pdmenurc:1: title:Welcome\n", "#   pdmenurc:2: color:desktop:blue:blue\n",
        "#   pdmenurc:8: nop\n", "#   pdmenurc:9: exit:E_xit\n", "#   pdmenurc:12: exit:_Back\n"})
    EXPECT_NE(toml.find(comment), std::string::npos) << comment << toml;
  const MenuSet s = imported(kSample);
  ASSERT_EQ(s.tables.titles.size(), 2u);
  EXPECT_EQ(s.tables.titles[0].TITLE, "Main Menu");
  EXPECT_EQ(s.tables.titles[1].MENUNUMBER, 2);
  ASSERT_EQ(s.tables.items.size(), 5u);
  const auto& mail = s.tables.items[0];
  EXPECT_EQ(mail.NAME, "Mail");
  EXPECT_EQ(mail.HELPMSG, "Things to do");  // the menu's help line
  EXPECT_EQ(mail.DOSCOMMAND, "mutt");
  EXPECT_EQ(s.tables.items[1].DOSCOMMAND, "#!/bin/sh\r\nwho\r\npause\r\n");
  const auto& finger = s.tables.items[2];
  EXPECT_EQ(finger.DOSCOMMAND, "#!/bin/sh\r\nfinger \"$@\"\r\npause\r\n");
  EXPECT_EQ(finger.ARGPROMPT, "Finger whom?");
  EXPECT_EQ(finger.LASTARGS, "root");
  EXPECT_EQ(s.tables.items[3].ITEMTYPE, kSubmenuItem);
  EXPECT_EQ(s.tables.items[3].SUBMENUNUM, 2);
  EXPECT_EQ(s.tables.items[4].MENUNUMBER, 2);
  EXPECT_EQ(s.tables.items[4].HELPMSG, "Something to play");
}

TEST(Pdmenu, FlagsGroupsEscapesAndPercentSigns) {
  const MenuSet s = imported(
      "menu:m:M\n"
      "exec:_Old style:pe:grep ~Pattern:~ /etc/passwd\n"
      "exec:Shown:display:date +%Y\\:%m \\~ \\\n"
      "  more\n"
      "exec:Cut:truncate,noclear:ls\n"
      "group:Both\n"
      "  exec:::cd /tmp\n"
      "  exec::pause:ls\n"
      "endgroup\n"
      "exec:Env:setenv:echo A=b\n"
      "exec:Menus:makemenu:gen\n");
  ASSERT_EQ(s.tables.items.size(), 4u);
  EXPECT_EQ(s.tables.items[0].DOSCOMMAND, "#!/bin/sh\r\ngrep \"$@\" /etc/passwd\r\npause\r\n");
  EXPECT_EQ(s.tables.items[0].ARGPROMPT, "Pattern");
  EXPECT_EQ(s.tables.items[0].LASTARGS, "");
  EXPECT_EQ(s.tables.items[1].DOSCOMMAND, "#!/bin/sh\r\ndate +%Y:%m ~ more\r\npause\r\n");
  EXPECT_EQ(s.tables.items[2].DOSCOMMAND, "#!/bin/sh\r\nls\r\npause\r\n");
  EXPECT_EQ(s.tables.items[3].NAME, "Both");
  EXPECT_EQ(s.tables.items[3].DOSCOMMAND, "#!/bin/sh\r\ncd /tmp\r\nls\r\npause\r\n");
}

// A command of one line stays a batch line (the driver's dialect, "%" as
// "%%", the prompt's answer as %1); one of several lines becomes a shell
// script, as pdmenu runs its commands, which reads the answer as its
// arguments: "$@" as words, "$*" inside double quotes, as pdmenu puts the
// answer's text in place.
TEST(Pdmenu, CommandsOfSeveralLinesBecomeShellScripts) {
  const struct {
    std::string rc;
    std::string command;
  } cases[] = {
      {"exec:One:edit:date +%Y ~When:~", "date +%%Y %1"},
      {"exec:Two:edit,pause:grep -i ~What:~ /var/log/syslog",
       "#!/bin/sh\r\ngrep -i \"$@\" /var/log/syslog\r\npause\r\n"},
      {"exec:Quoted:edit,pause:ls -l \"~Folder:My Documents~\" | less",
       "#!/bin/sh\r\nls -l \"$*\" | less\r\npause\r\n"},
      {"group:G\nexec:::x=%1\nexec:::echo \"$x\"\nendgroup",
       "#!/bin/sh\r\nx=%1\r\necho \"$x\"\r\n"},
  };
  for (const auto& c : cases) {
    const MenuSet s = imported("menu:m:M\n" + c.rc + "\n");
    ASSERT_EQ(s.tables.items.size(), 1u) << c.rc;
    EXPECT_EQ(s.tables.items[0].DOSCOMMAND, c.command) << c.rc;
  }
}

// "\:" stands for ":" in descriptions, titles and help lines as in commands.
TEST(Pdmenu, EscapedColonsInTexts) {
  const MenuSet s = imported("menu:m:Time\\: now:Help\\: here\nexec:Clock\\: big::xclock\n");
  ASSERT_EQ(s.tables.items.size(), 1u);
  EXPECT_EQ(s.tables.titles[0].TITLE, "Time: now");
  EXPECT_EQ(s.tables.items[0].HELPMSG, "Help: here");
  EXPECT_EQ(s.tables.items[0].NAME, "Clock: big");
}

TEST(Pdmenu, FilesReadInTheirPlaceAndLoopsStop) {
  test::TempDir tmp;
  tmp.write("more.rc", "exec:From the other file::true\nread:main.rc\n");
  // The two files read each other, so only the importer's depth limit ends the reading; it leaves
  // the note looked for below and still returns a result.
  tmp.write("main.rc", "menu:m:M\nexec:First::true\nread:more.rc\n");
  std::string error;
  const auto toml = import_pdmenu(tmp.at("main.rc"), &error);
  ASSERT_TRUE(toml) << error;
  EXPECT_NE(toml->find("(files read in too deep)"), std::string::npos);
  const TomlSetResult r = read_toml_set(*toml, "S");
  ASSERT_TRUE(r.set);
  // Index 1, right after First: the read line is replaced by the file's entries where it stands.
  EXPECT_EQ(r.set->tables.items[1].NAME, "From the other file");
  EXPECT_FALSE(import_pdmenu(tmp.at("none.rc"), &error));
  EXPECT_EQ(error, "cannot read " + tmp.at("none.rc"));
}

TEST(Pdmenu, ShowOfAMissingMenuAndItemsOutsideMenus) {
  std::string error;
  const std::string toml =
      *import_pdmenu_text("exec:Early::true\nmenu:m:M\nshow:Gone::nowhere\n", "rc", &error);
  EXPECT_NE(toml.find("#   rc:1: exec:Early::true (outside any menu)"), std::string::npos) << toml;
  EXPECT_NE(toml.find("# show:Gone opens menu nowhere, which the file lacks"), std::string::npos);
  // Had the show line become a submenu item, the reader would refuse the text, since it rejects
  // links to undefined menus.
  EXPECT_TRUE(read_toml_set(toml, "S").set);
}

}  // namespace
}  // namespace qv::vrxset
