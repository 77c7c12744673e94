// The settings file: the 29 settings saved in name order and restored over
// the public variables, with foreign and damaged files doing no harm.
#include "store/settings.h"

#include <gtest/gtest.h>

#include "engine/memvars.h"
#include "formats/memvar.h"
#include "support/session.h"

namespace qv {
namespace {

// Saves the public variables to a settings file and restores them, checking both the bytes on disk
// and the values that come back. SAVESETTIN and restore_settings work on a session and handle just
// the known settings; save_variables and restore_variables underneath take a file name, and saving
// also takes a name pattern and any list of values. The tests use the lower pair to make files
// that SAVESETTIN would not write. The fixture holds the variables in pub, the runtime in rt and
// the folder in tmp.
class SettingsTest : public ::testing::Test {
 protected:
  SettingsTest() : f("set") {}
  Session& s() { return *f.session; }
  // The name is in lower case because the runtime creates files that way, even when it is given
  // SETTINGS.DAT.
  std::string saved() { return f.tmp.read("set/settings.dat"); }
  test::SessionFixture f;
};

TEST_F(SettingsTest, SavesExactlyTheTwentyNineSettingsInNameOrder) {
  SAVESETTIN(s());
  const auto d = memvar::decode(saved());
  std::vector<std::string> names;
  for (const auto& r : d.records) names.push_back(r.name);
  const std::vector<std::string> expected = {
      "XALLOWESC",  "XBATCHDIR",  "XBATCHDRIV", "XCURRCOUNT", "XCURRITEM", "XCURRMENU",
      "XCURRSET",   "XCURRTITLE", "XDISPDATE",  "XDISPTIME",  "XGDATECLR", "XGENHCOMMC",
      "XGFRAMECLR", "XGSTDCOMMC", "XINACTMINS", "XITEMHIST",  "XLAN_ENV",  "XMENHCLR",
      "XMENUHIST",  "XMFRAMECLR", "XMMENHCLR",  "XMMFRAMECL", "XMMSTDCLR", "XMSTDCLR",
      "XMTITLECLR", "XSCRIMAGE",  "XSHADOWING", "XUSERHELP",  "XWRAPPING"};
  EXPECT_EQ(names, expected);
  // Never-assigned settings that start as logical false are logical records.
  EXPECT_EQ(d.records[1].type, memvar::Type::kLogical);   // XBATCHDIR
  EXPECT_EQ(d.records[7].type, memvar::Type::kLogical);   // XCURRTITLE
  EXPECT_EQ(d.records[16].type, memvar::Type::kLogical);  // XLAN_ENV
  // The byte 1a is the DOS end-of-file mark, which closes the file after the last record.
  EXPECT_EQ(saved().back(), '\x1a');
}

TEST_F(SettingsTest, TwoSavesInARowAreIdentical) {
  f.pub.XCURRTITLE = "Main menu";
  f.pub.XMENUHIST = "     1     7";
  SAVESETTIN(s());
  const std::string first = saved();
  SAVESETTIN(s());
  EXPECT_EQ(saved(), first);
}

TEST_F(SettingsTest, ValuesComeBackThroughAFile) {
  std::string image(4000, '\0');
  // Every third byte gets the low 8 bits of its index and the others stay zero. Byte 282 thus
  // becomes 282 - 256 = 26, which is 1a, the end mark of the file itself. The value survives only
  // if it is read by its stored length and not up to a zero or an end mark.
  for (size_t i = 0; i < image.size(); i += 3) image[i] = static_cast<char>(i);
  f.pub.XSCRIMAGE = image;
  f.pub.XCURRMENU = whole_number(12);
  f.pub.XITEMHIST = "   3   2";
  f.pub.XLAN_ENV = true;
  f.pub.XBATCHDIR = "\\batch";
  f.pub.XUSERHELP = "";
  SAVESETTIN(s());
  // A second session with its own variables shares only the runtime, so the values set above can
  // reach it through the file alone.
  Publics fresh;
  Session t(*f.rt, fresh);
  restore_settings(t);
  EXPECT_EQ(fresh.XSCRIMAGE, image);
  EXPECT_EQ(fresh.XCURRMENU, whole_number(12));
  EXPECT_EQ(fresh.XITEMHIST, "   3   2");
  EXPECT_TRUE(fresh.XLAN_ENV);
  EXPECT_EQ(fresh.XBATCHDIR, "\\batch");
  EXPECT_EQ(fresh.XUSERHELP, "");
}

TEST_F(SettingsTest, ForeignNamesAndWrongKindsAreIgnored) {
  f.pub.XINACTMINS = whole_number(5);
  f.pub.XDISPDATE = true;
  std::vector<NamedValue> vars = {
      {"XINACTMINS", Value("ten")},     // wrong kind: default stands
      {"XDISPDATE", Value::number(0)},  // wrong kind
      {"XFOO", Value::number(1)},       // no such setting
      {"XWRAPPING", Value::number(1)}, {"XCURRSET", Value("FROMFILE")},
  };
  // Written with the lower-level call and the pattern *, since SAVESETTIN would neither write XFOO
  // nor give a setting the wrong kind.
  save_variables(f.rt->fs, f.rt->status, "SETTINGS.DAT", "*", vars);
  restore_settings(s());
  EXPECT_EQ(f.pub.XINACTMINS, whole_number(5));
  EXPECT_TRUE(f.pub.XDISPDATE);
  EXPECT_EQ(f.pub.XWRAPPING, whole_number(1));
  EXPECT_EQ(f.pub.XCURRSET, "FROMFILE");
  SAVESETTIN(s());
  EXPECT_EQ(memvar::decode(saved()).records.size(), 29u);  // XFOO is not carried on
}

// Where the value byte of each logical record of a memory-variable file is.
std::vector<std::pair<std::string, size_t>> logical_bytes(const std::string& file) {
  std::vector<std::pair<std::string, size_t>> out;
  for (size_t at = 0; at + 32 <= file.size();) {
    const std::string name = file.substr(at, file.find('\0', at) - at);
    const char type = static_cast<char>(file[at + 11] & 0x7F);
    const size_t size = type == 'C' ? static_cast<uint8_t>(file[at + 16]) +
                                          256u * static_cast<uint8_t>(file[at + 17])
                        : type == 'L' ? 1
                                      : 8;
    if (type == 'L') out.emplace_back(name, at + 32);
    at += 32 + size;
  }
  return out;
}

// One inverted byte of a logical setting leaves the setting as it was
// (LAN batch mode is not switched on by a damaged byte).
TEST_F(SettingsTest, ADamagedLogicalIsIgnored) {
  f.pub.XLAN_ENV = false;
  f.pub.XDISPTIME = false;
  f.pub.XALLOWESC = true;
  SAVESETTIN(s());
  const std::string file = saved();
  const auto logicals = logical_bytes(file);
  ASSERT_GE(logicals.size(), 5u);
  for (const auto& [name, at] : logicals) {
    SCOPED_TRACE(name);
    std::string damaged = file;
    damaged[at] = static_cast<char>(~damaged[at]);
    f.tmp.write("set/settings.dat", damaged);
    Publics fresh = f.pub;
    Session t(*f.rt, fresh);
    restore_settings(t);
    for (const SettingAccess& a : settings_table()) EXPECT_EQ(a.get(fresh), a.get(f.pub)) << a.name;
  }
}

TEST_F(SettingsTest, MissingFileAndNetworkModeWriteNothing) {
  f.pub.XINACTMINS = whole_number(5);
  // A missing file is accepted silently here, whereas restore_variables throws for one.
  restore_settings(s());  // no file: nothing happens
  EXPECT_EQ(f.pub.XINACTMINS, whole_number(5));
  f.pub.NETWORKRUN = true;
  SAVESETTIN(s());
  EXPECT_FALSE(f.tmp.exists("set/settings.dat"));
}

TEST_F(SettingsTest, AFileNamedInAnyCaseIsFound) {
  save_variables(f.rt->fs, f.rt->status, "Settings.Dat", "X*", {{"XUSERHELP", Value("hello")}});
  restore_settings(s());
  EXPECT_EQ(f.pub.XUSERHELP, "hello");
}

TEST(SaveVariables, NumbersKeepTheirWidthRules) {
  test::SessionFixture f("set");
  // A value without a width gets ten places, plus two for the point and its one decimal: 10 + 2 =
  // 12. 1e12 has 13 digits before the point, so D takes 20 + 2 = 22.
  save_variables(f.rt->fs, f.rt->status, "N.MEM", "*",
                 {{"A", Value::number(7)},                  // whole: 10, 0
                  {"B", Value::number(2.5, 8, 2)},          // carries 8, 2
                  {"C", Value(Numeric{2.5, 0, 1})},         // no fixed width: 10 + 2
                  {"D", Value(Numeric{1e12 + 0.5, 0, 1})},  // too wide for ten: 20 + 2
                  {"E", Value()},                           // undefined: skipped
                  {"F", Value::array(3)}});                 // arrays: skipped
  const auto d = memvar::decode(f.tmp.read("set/n.mem"));
  ASSERT_EQ(d.records.size(), 4u);
  EXPECT_EQ(d.records[0].width, 10);
  EXPECT_EQ(d.records[1].width, 8);
  EXPECT_EQ(d.records[1].decimals, 2);
  EXPECT_EQ(d.records[2].width, 12);
  EXPECT_EQ(d.records[3].width, 22);
}

TEST(SaveVariables, PatternsMatchByCharacter) {
  EXPECT_TRUE(matches_pattern("XCURRMENU", "X*"));
  EXPECT_FALSE(matches_pattern("MSTDCLR", "X*"));
  EXPECT_TRUE(matches_pattern("AB", "A?"));
  EXPECT_FALSE(matches_pattern("ABC", "A?"));
  // The question mark stands for exactly one character, so it matches neither none nor two.
  EXPECT_FALSE(matches_pattern("A", "A?"));
}

TEST(SaveVariables, AFileThatCannotBeCreatedIsAnOpenError) {
  test::SessionFixture f("set");
  f.tmp.mkdir("set/settings.dat");  // a directory stands where the file would go
  try {
    save_variables(f.rt->fs, f.rt->status, "SETTINGS.DAT", "X*", {{"XA", Value(true)}});
    // Without this line the test would pass if nothing were thrown, because the checks are in the
    // catch block.
    FAIL() << "no failure";
  } catch (const Failure& e) {
    EXPECT_EQ(e.kind(), FailureKind::kOpenError);
    EXPECT_EQ(e.model(), "SAVE");
    ASSERT_EQ(e.operands().size(), 1u);
    EXPECT_EQ(e.operands()[0], Value("SETTINGS.DAT"));
  }
  try {
    restore_variables(f.rt->fs, f.rt->status, "NOSUCH");
    FAIL() << "no failure";
  } catch (const Failure& e) {
    EXPECT_EQ(e.model(), "RESTORE");
    // A name without an extension gets .MEM, and the failure carries the completed name. DOS error
    // 2 means file not found.
    EXPECT_EQ(e.operands()[0], Value("NOSUCH.MEM"));
    EXPECT_EQ(f.rt->status.dos_error, 2);
  }
}

}  // namespace
}  // namespace qv
