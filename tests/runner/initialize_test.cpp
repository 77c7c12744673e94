// INITIALIZE: every default of a set without a settings file, the display
// name of the set, wrapping with and without a mouse, rebuilt indexes, and
// what a settings file may and may not replace; the whole-set reader beside
// a runner that holds the set.
#include "runner/initialize.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/keys.h"
#include "screen/colors.h"
#include "screen/menu_window.h"
#include "sets/set_reader.h"
#include "store/settings.h"
#include "support/runner_rig.h"
#include "support/set_files.h"

namespace qv {
namespace {

MenuSetDescription small_set() {
  MenuSetDescription spec;
  spec.items = {test::command_item(1, 1, "Calendar", "cal", "Shows the calendar"),
                test::command_item(1, 2, "Mail", "mail", "Reads the mail")};
  spec.titles = {test::menu_title(1, "Main")};
  return spec;
}

bool init(test::RunnerRig& r, const std::string& word) {
  return INITIALIZE(r.session(), word, kRunMode, RunOptions{});
}

// Whether any row of the screen shown last holds `text`.
bool shows(test::RunnerRig& r, const std::string& text) {
  for (int row = 0; row < 25; ++row)
    if (r.row(row).find(text) != std::string::npos) return true;
  return false;
}

// The first list row and column of the menu window shown last.
struct ListArea {
  int row, col;
};
ListArea list_area(test::RunnerRig& r) {
  const MenuWindow w = menu_window_geometry(r.pub(), kRunMode);
  return {w.top + 5, w.left + 5};
}

TEST(Initialize, ASetWithoutSettingsFileGetsEveryDefault) {
  test::RunnerRig r;
  r.build(small_set());
  ASSERT_TRUE(init(r, "sales"));
  const Publics& p = r.pub();
  EXPECT_FALSE(p.MONOCHROME);
  EXPECT_FALSE(p.NETWORKRUN);
  EXPECT_TRUE(r.rt().tables.exclusive());
  EXPECT_EQ(p.XBATCHDRIV, "");
  EXPECT_EQ(p.CRLF, "\r\n");
  EXPECT_EQ(p.XCURRSET, "SALES");
  EXPECT_EQ(p.RELATIVEPO, 0);
  EXPECT_EQ(p.XUSERHELP, "");
  EXPECT_TRUE(p.XDISPDATE);
  EXPECT_TRUE(p.XDISPTIME);
  EXPECT_EQ(p.XWRAPPING, whole_number(2));
  EXPECT_TRUE(p.WRAPPING);  // no mouse
  EXPECT_TRUE(p.XSHADOWING);
  EXPECT_TRUE(p.SHADOWING);  // colour screen
  EXPECT_TRUE(p.COLORMON);
  EXPECT_TRUE(p.XALLOWESC);
  EXPECT_EQ(p.XITEMHIST, "");
  EXPECT_EQ(p.XMENUHIST, "");
  EXPECT_EQ(p.XSCRIMAGE, "");
  EXPECT_EQ(p.XINACTMINS, whole_number(5));
  EXPECT_FALSE(p.XLAN_ENV);
  EXPECT_FALSE(p.XBATCHDIR.has_value());
  EXPECT_EQ(p.FRAME1, "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3");
  EXPECT_EQ(p.FRAME2, "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA");
  EXPECT_EQ(p.XCURRMENU, whole_number(1));
  EXPECT_EQ(p.XCURRITEM, whole_number(1));
  EXPECT_EQ(p.XCURRCOUNT, whole_number(0));
  EXPECT_EQ(p.FEEDRATE, 0);  // only set with a mouse
  for (const Value& v : p.HELPARRAY) EXPECT_EQ(v, Value(""));
  // The colours: defaults as settings and working colours.
  EXPECT_EQ(p.XGFRAMECLR, whole_number(27));
  EXPECT_EQ(p.XMENHCLR, whole_number(224));
  EXPECT_EQ(p.GFRAMECLR, 27);
  EXPECT_EQ(p.MENHCLR, 224);
  EXPECT_EQ(p.MMENHCLR, 78);
  // The runtime: bright backgrounds, cursor off, 100 keys of type-ahead, empty.
  EXPECT_TRUE(r.rt().display.buffer().bright_background());
  EXPECT_FALSE(r.rt().display.cursor_on());
  EXPECT_EQ(r.rt().keyboard.typeahead_size(), 100u);
  EXPECT_EQ(r.rt().keyboard.waiting(), 0u);
  EXPECT_TRUE(r.rt().keyboard.insert_mode());
  EXPECT_TRUE(r.rt().tables.deleted_setting());
  EXPECT_FALSE(r.set_file("settings.dat").has_value());
}

// The whole runner on a set without settings: the top menu on its first
// item, date, clock and set name on the frame, the saver after 5 minutes.
TEST(Initialize, ASetWithoutSettingsFileShowsTheDefaultScreen) {
  for (uint64_t idle : {5300u, 5600u}) {
    test::RunnerRig r;
    r.build(small_set());
    r.platform().set_start_ticks(852072);
    r.platform().set_idle_limit(idle);
    EXPECT_THROW(r.run({"sales"}), ScriptExhausted);
    if (idle < 5400) {
      EXPECT_EQ(r.text(1, 3, 15), " March 7, 1991 ");
      EXPECT_EQ(r.text(1, 67, 3), "  1");  // nearly five minutes after one o'clock
      EXPECT_EQ(r.text(1, 71, 6), "04 pm ");
      EXPECT_EQ(r.text(23, 70, 7), " SALES ");
      EXPECT_EQ(r.text(23, 20, 20), "════════════════════");  // no help text
      const ListArea a = list_area(r);
      EXPECT_EQ(r.attr(a.row, a.col), 224);  // item 1 highlighted
      EXPECT_EQ(r.text(a.row, a.col, 9), " Calendar");
      const MenuWindow w = menu_window_geometry(r.pub(), kRunMode);
      EXPECT_EQ(r.attr(w.bottom + 1, w.left + 2), 8);  // a shadow
      EXPECT_FALSE(shows(r, "Screen Saver Activated"));
    } else {
      EXPECT_TRUE(shows(r, "Screen Saver Activated"));
    }
    EXPECT_FALSE(r.set_file("settings.dat").has_value());
  }
}

TEST(Initialize, TheDisplayNameIsTheLastDirectoryInUpperCase) {
  struct Case {
    std::string dir, word;
  };
  const Case cases[] = {
      {"sales", "sales"},
      {"sales", "SALES"},
      {"sales", " sales"},
      {"depts/sales", "depts\\sales"},
      {"depts/sales", "Depts/Sales"},
      {"depts/sales", "depts\\sales\\"},
  };
  for (const Case& c : cases) {
    test::RunnerRig r(c.dir);
    r.build(small_set());
    test::write_settings(r.set_path(), {test::text_setting("XCURRSET", "FROMFILE")});
    ASSERT_TRUE(init(r, c.word)) << c.word;
    EXPECT_EQ(r.pub().XCURRSET, "SALES") << c.word;
  }
}

TEST(Initialize, WrappingFollowsTheMouseAndTheSetting) {
  struct Case {
    bool mouse;
    std::optional<int> xwrapping;  // nullopt: no settings file
    bool wrapping;
  };
  const Case cases[] = {
      {false, std::nullopt, true},
      {true, std::nullopt, false},
      {false, 2, true},
      {true, 2, false},
      {false, 1, true},
      {true, 1, true},
      {false, 0, false},
      {true, 0, false},
  };
  for (const Case& c : cases) {
    test::RunnerRig r;
    r.build(small_set());
    r.platform().set_mouse(c.mouse);
    if (c.xwrapping)
      test::write_settings(r.set_path(), {test::number_setting("XWRAPPING", *c.xwrapping)});
    ASSERT_TRUE(init(r, "sales"));
    EXPECT_EQ(r.pub().WRAPPING, c.wrapping) << c.mouse << " " << c.xwrapping.value_or(-1);
    EXPECT_EQ(r.pub().FEEDRATE, c.mouse ? 2 : 0);
    if (c.mouse) {
      EXPECT_EQ(r.session().mouse.speed(), 32);
      EXPECT_EQ(r.session().mouse.keys().left, key::kEnter);
      EXPECT_EQ(r.session().mouse.keys().right, key::kEsc);
    }
  }
}

TEST(Initialize, WrappingOnThePickerOfTheWholeRunner) {
  // Up on the first item: the last item with wrapping, the first without.
  for (bool mouse : {false, true}) {
    test::RunnerRig r;
    r.build(small_set());
    r.platform().set_mouse(mouse);
    r.platform().set_idle_limit(100);
    r.platform().key(key::kUp);
    EXPECT_THROW(r.run({"sales"}), ScriptExhausted);
    EXPECT_EQ(r.pub().XCURRITEM, whole_number(mouse ? 1 : 2)) << mouse;
    const ListArea a = list_area(r);
    EXPECT_EQ(r.attr(a.row + (mouse ? 0 : 1), a.col), 224) << mouse;
  }
}

TEST(Initialize, BothMissingIndexesAreRebuilt) {
  test::RunnerRig r;
  MenuSetDescription spec = small_set();
  spec.item_index = false;
  spec.title_index = false;
  r.build(spec);
  ASSERT_FALSE(r.set_file("vrx.ntx").has_value());
  ASSERT_FALSE(r.set_file("vrxtitle.ntx").has_value());
  r.platform().set_idle_limit(100);
  EXPECT_THROW(r.run({"sales"}), ScriptExhausted);
  EXPECT_TRUE(r.set_file("vrx.ntx").has_value());
  EXPECT_TRUE(r.set_file("vrxtitle.ntx").has_value());
  const ListArea a = list_area(r);
  EXPECT_EQ(r.text(a.row, a.col, 9), " Calendar");
  EXPECT_EQ(r.text(a.row + 1, a.col, 5), " Mail");
  EXPECT_NE(r.row(a.row - 3).find("Main"), std::string::npos);
  // The next run opens the rebuilt indexes as they are.
  test::RunnerRig again;
  std::filesystem::copy(r.set_path(), again.set_path(), std::filesystem::copy_options::recursive);
  again.platform().set_idle_limit(100);
  again.platform().key(key::kDown);
  EXPECT_THROW(again.run({"sales"}), ScriptExhausted);
  EXPECT_EQ(again.attr(a.row + 1, a.col), 224);
  EXPECT_EQ(again.text(a.row + 1, a.col, 5), " Mail");
}

TEST(Initialize, TheSettingsFileReplacesTheDefaults) {
  test::RunnerRig r;
  r.build(small_set());
  test::write_settings(
      r.set_path(),
      {test::flag_setting("XDISPDATE", false), test::flag_setting("XSHADOWING", false),
       test::text_setting("XUSERHELP", "Ring 12"), test::number_setting("XGFRAMECLR", 23),
       test::number_setting("XCURRMENU", 1), test::number_setting("XCURRITEM", 2)});
  ASSERT_TRUE(init(r, "sales"));
  EXPECT_FALSE(r.pub().XDISPDATE);
  EXPECT_FALSE(r.pub().SHADOWING);
  EXPECT_EQ(r.pub().XUSERHELP, "Ring 12");
  EXPECT_EQ(r.pub().GFRAMECLR, 23);
  EXPECT_EQ(r.pub().XCURRITEM, whole_number(2));
}

TEST(Initialize, AMonochromeScreenHasNoShadows) {
  test::RunnerRig r;
  r.build(small_set());
  r.platform().set_color(false);
  ASSERT_TRUE(init(r, "sales"));
  EXPECT_FALSE(r.pub().COLORMON);
  EXPECT_TRUE(r.pub().XSHADOWING);
  EXPECT_FALSE(r.pub().SHADOWING);
  EXPECT_EQ(r.pub().GFRAMECLR, 15);
}

TEST(Initialize, FalseWhenTheSetCannotBeOpened) {
  {
    test::RunnerRig r;
    EXPECT_FALSE(init(r, "nosuch"));
    EXPECT_EQ(r.pub().XCURRSET, "nosuch");
  }
  for (const char* missing : {"vrx.dbf", "vrxtitle.dbf"}) {
    test::RunnerRig r;
    r.build(small_set());
    std::filesystem::remove(r.set_path(missing));
    EXPECT_FALSE(init(r, "sales")) << missing;
  }
}

// A set published by pointer: its directory holds the pointer, the versions
// stand beside it. A publisher that died between claiming a new set's
// directory and writing its pointer left the directory empty and a version
// marked whole: a start opens that version; never one not marked whole.
TEST(Initialize, AStartOpensThePointedVersionOrTheWholeOneLeftBehind) {
  struct Case {
    const char* pointer;                                 // SET/.live, nullptr for none
    std::vector<std::pair<const char*, bool>> versions;  // name, marked whole
    const char* opened;                                  // nullptr: no set
  } cases[] = {
      {".set.v2\n", {{".set.v2", true}, {".set.v3", true}}, ".set.v2"},
      {nullptr, {{".set.v1", true}}, ".set.v1"},
      {nullptr, {{".set.v1", true}, {".set.v2", false}}, ".set.v1"},
      {nullptr, {{".set.v2", false}}, nullptr},
      {nullptr, {{".other.v3", true}}, nullptr},
  };
  for (const Case& c : cases) {
    test::SessionFixture f;
    f.tmp.mkdir("set");
    if (c.pointer) f.tmp.write("set/.live", c.pointer);
    for (const auto& [name, whole] : c.versions) {
      build_menu_set(f.tmp.mkdir(name), small_set());
      if (whole) f.tmp.write(std::string(name) + "/.whole", "");
    }
    const std::string what = c.opened ? c.opened : "no set";
    ASSERT_EQ(INITIALIZE(*f.session, "set", kRunMode, {}), c.opened != nullptr) << what;
    if (c.opened) {
      EXPECT_EQ(std::filesystem::path(f.session->rt.fs.host_cwd()).filename(), c.opened);
    }
  }
}

// --- The whole-set reader beside the runner ---

// A set with a command item (memo, password, prompt), a submenu and a text item.
MenuSetDescription reader_sample() {
  MenuSetDescription s;
  ItemRecord cmd = test::command_item(1, 1, "Listing", "ls -l\r\npause\r\n", "Lists files");
  cmd.PASSWORD = "secret";
  cmd.ARGPROMPT = "Which directory?";
  cmd.LASTARGS = "/tmp";
  s.items = {cmd, test::submenu_item(1, 2, "Tools", 7, "More"),
             test::text_item(7, 1, "About", "Line one\r\nLine two", 8, 2)};
  s.titles = {test::menu_title(1, "Main"), test::menu_title(7, "Tools")};
  s.titles[1].FMENHCLR = 31;
  return s;
}

TEST(SetReader, FindsFilesInAnyCaseAndReadsWhileARunnerHoldsTheSet) {
  test::SessionFixture f;
  build_menu_set(f.tmp.mkdir("set"), reader_sample());
  std::filesystem::rename(f.tmp.at("set/vrx.dbf"), f.tmp.at("set/VRX.DBF"));
  ASSERT_TRUE(INITIALIZE(*f.session, "set", 0, {}));  // tables open, exclusive
  EXPECT_EQ(read_menu_set(f.tmp.at("set")).tables.items.size(), 3u);
}

TEST(SetReader, DefaultSettingsAreWhatInitializationGives) {
  test::SessionFixture f;
  build_menu_set(f.tmp.mkdir("set"), reader_sample());
  ASSERT_TRUE(INITIALIZE(*f.session, "set", 0, {}));
  SAVESETTIN(*f.session);
  EXPECT_EQ(memvar::decode(f.tmp.read("set/settings.dat")).records, default_settings("SET"));
}

}  // namespace
}  // namespace qv
