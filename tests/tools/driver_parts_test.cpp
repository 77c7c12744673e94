// The driver's parts on their own: its command line, the defaults file and
// its rules, and the audit line of a hand-off.
#include <gtest/gtest.h>

#include <cstdlib>

#include "formats/memvar.h"
#include "support/temp_dir.h"
#include "tools/menu/audit_line.h"
#include "tools/menu/driver_options.h"

namespace qv::driver {
namespace {

TEST(DriverOptions, TheCommandLine) {
  struct Case {
    std::vector<std::string> argv;
    Options::Action action;
    bool login;
    std::string sets;
    std::vector<std::string> words;
  };
  const std::vector<Case> cases = {
      {{"menu"}, Options::Action::kRun, false, "", {}},
      {{"menu", "sales", "x"}, Options::Action::kRun, false, "", {"sales", "x"}},
      {{"menu", "-X"}, Options::Action::kRun, false, "", {"-X"}},  // the start-up contract's word
      {{"menu", "--sets", "/srv/m", "sales"}, Options::Action::kRun, false, "/srv/m", {"sales"}},
      {{"-menu"}, Options::Action::kRun, true, "", {}},
      {{"-menu", "-c", "scp -t ."}, Options::Action::kRefuse, true, "", {}},
      {{"menu", "-c", "ls"}, Options::Action::kRefuse, false, "", {}},
      {{"menu", "--sets"}, Options::Action::kRefuse, false, "", {}},
      {{"menu", "--help"}, Options::Action::kHelp, false, "", {}},
      {{"menu", "--version", "x"}, Options::Action::kVersion, false, "", {}},
      {{"menu", "sales", "--help"}, Options::Action::kRun, false, "", {"sales", "--help"}},
  };
  for (const Case& c : cases) {
    const Options o = parse_command_line(c.argv);
    const std::string what = c.argv.size() > 1 ? c.argv[1] : c.argv[0];
    EXPECT_EQ(o.action, c.action) << what;
    EXPECT_EQ(o.login, c.login) << what;
    EXPECT_EQ(o.sets, c.sets) << what;
    EXPECT_EQ(o.words, c.words) << what;
  }
}

TEST(DriverOptions, TheDefaultsFileHoldsOnlyOurNames) {
  const auto d = parse_defaults(
      "# office menus\n"
      "QUORVANE_SETS=/srv/quorvane\r\n"
      "  export QUORVANE_SET='sales'\n"
      "QUORVANE_AUDIT = \"1\"\n"
      "LD_PRELOAD=/tmp/evil.so\n"
      "PATH=/tmp\n"
      "QUORVANE_PAUSE\n"
      "QUORVANE_CONTACT=Help desk|Room 4\n");
  const std::map<std::string, std::string> want = {{"QUORVANE_SETS", "/srv/quorvane"},
                                                   {"QUORVANE_SET", "sales"},
                                                   {"QUORVANE_AUDIT", "1"},
                                                   {"QUORVANE_CONTACT", "Help desk|Room 4"}};
  EXPECT_EQ(d, want);
}

TEST(DriverOptions, ALoginTakesTheFileAndTheAuditCannotBeSwitchedOff) {
  struct Case {
    bool login;
    const char* sets_after;
    const char* audit_after;
  };
  for (const Case& c : {Case{false, "/home/ann/menus", "1"}, Case{true, "/srv/quorvane", "1"}}) {
    ::setenv("QUORVANE_SETS", "/home/ann/menus", 1);
    ::setenv("QUORVANE_AUDIT", "0", 1);
    apply_defaults({{"QUORVANE_SETS", "/srv/quorvane"}, {"QUORVANE_AUDIT", "1"}}, c.login);
    EXPECT_STREQ(std::getenv("QUORVANE_SETS"), c.sets_after) << c.login;
    EXPECT_STREQ(std::getenv("QUORVANE_AUDIT"), c.audit_after) << c.login;
  }
  ::unsetenv("QUORVANE_SETS");
  ::unsetenv("QUORVANE_AUDIT");
}

TEST(DriverOptions, ADefaultsFileOthersCanWriteIsNotUsed) {
  test::TempDir tmp;
  tmp.write("defaults", "QUORVANE_SET=sales\n");
  ::chmod(tmp.at("defaults").c_str(), 0666);
  std::string warning;
  EXPECT_TRUE(read_defaults(tmp.at("defaults"), &warning).empty());
  EXPECT_NE(warning.find("is not used"), std::string::npos);
  warning.clear();
  EXPECT_TRUE(read_defaults(tmp.at("missing"), &warning).empty());
  EXPECT_EQ(warning, "");
}

TEST(AuditLine, NamesWhatRanButNeverTheTypedArguments) {
  test::TempDir tmp;
  memvar::Record menu{"XCURRMENU", memvar::Type::kNumeric, "", 2};
  memvar::Record item{"XCURRITEM", memvar::Type::kNumeric, "", 3};
  tmp.write("state.dat", memvar::encode({item, menu}));
  struct Case {
    Batch batch;
    std::string position;
    std::string want;
  };
  const std::vector<Case> cases = {
      {{"/b", "choice2 s3cret  pass word\x1a", std::string("\r\nls -l %1 > %2\r\necho done\x1a")},
       tmp.at("state.dat"),
       "ran: user=ann tty=/dev/pts/4 set=/srv/quorvane/sales menu=2 item=3 "
       "command=\"ls -l %1 > %2\" args=3 status=7"},
      {{"/b", "cal\r\necho more\x1a", std::nullopt},
       tmp.at("missing.dat"),
       "ran: user=ann tty=/dev/pts/4 set=/srv/quorvane/sales menu=- item=- command=\"cal\" args=0 "
       "status=7"},
  };
  for (const Case& c : cases) {
    const std::string line =
        audit_line("ann", "/dev/pts/4", "/srv/quorvane/sales", c.position, c.batch, 7);
    EXPECT_EQ(line, c.want);
    EXPECT_EQ(line.find("s3cret"), std::string::npos);
  }
}

}  // namespace
}  // namespace qv::driver
