// The driver's parts on their own: its command line, the defaults file and
// its rules, and the audit line of a hand-off.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>

#include "formats/memvar.h"
#include "platform/audit_log.h"
#include "support/temp_dir.h"
#include "tools/menu/audit_line.h"
#include "tools/menu/driver_options.h"

namespace qv::driver {
namespace {

using qv::audit_reachable;

// Each case pairs an argv with the fields parse_command_line must fill. A leading dash on argv[0]
// marks a login. Options count only before the first set word, so "sales --help" runs with both as
// words, while "--version x" answers at once and leaves the words empty.
TEST(DriverOptions, TheCommandLine) {
  struct Case {
    std::vector<std::string> argv;
    Options::Action action;
    bool login;
    std::string sets;
    std::vector<std::string> words;
  };
  // An unknown option such as "-X" is passed on as a word, whereas "-c" is refused with or without
  // a login, and "--sets" is refused when no directory follows it.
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
    // Failures are labelled with the first argument, or with the program name when there is none.
    const std::string what = c.argv.size() > 1 ? c.argv[1] : c.argv[0];
    EXPECT_EQ(o.action, c.action) << what;
    EXPECT_EQ(o.login, c.login) << what;
    EXPECT_EQ(o.sets, c.sets) << what;
    EXPECT_EQ(o.words, c.words) << what;
  }
}

TEST(DriverOptions, TheDefaultsFileHoldsOnlyOurNames) {
  // Accepted lines may carry a CR, leading blanks, "export", blanks around "=" or one pair of
  // quotes, all of which are stripped. Blanks inside a value stay, as in "Help desk|Room 4". A
  // name without "=" sets nothing.
  const auto d = parse_defaults(
      "# office menus\n"
      "QUORVANE_SETS=/srv/menus\r\n"
      "  export QUORVANE_SET='sales'\n"
      "QUORVANE_AUDIT = \"1\"\n"
      "LD_PRELOAD=/tmp/evil.so\n"
      "PATH=/tmp\n"
      "QUORVANE_PAUSE\n"
      "QUORVANE_CONTACT=Help desk|Room 4\n");
  // The whole map is compared, so LD_PRELOAD or PATH slipping through would fail the test as
  // surely as a missing name.
  const std::map<std::string, std::string> want = {{"QUORVANE_SETS", "/srv/menus"},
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
  // apply_defaults changes the environment of the test process itself, so both variables are set
  // afresh for each case. Without a login the user's own sets directory stays; with one the file's
  // value replaces it. The audit goes from "0" to "1" in both cases.
  for (const Case& c : {Case{false, "/home/ann/menus", "1"}, Case{true, "/srv/menus", "1"}}) {
    ::setenv("QUORVANE_SETS", "/home/ann/menus", 1);
    ::setenv("QUORVANE_AUDIT", "0", 1);
    apply_defaults({{"QUORVANE_SETS", "/srv/menus"}, {"QUORVANE_AUDIT", "1"}}, c.login);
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
  // Mode 0666 lets group and others write the file, which must give an empty map and a warning. A
  // missing file gives an empty map too, but silently, since having no defaults file is normal.
  std::string warning;
  EXPECT_TRUE(read_defaults(tmp.at("defaults"), &warning).empty());
  EXPECT_NE(warning.find("is not used"), std::string::npos);
  // Emptied so that the last check sees only what the call for the missing file writes.
  warning.clear();
  EXPECT_TRUE(read_defaults(tmp.at("missing"), &warning).empty());
  EXPECT_EQ(warning, "");
}

// The administrator learns which file was skipped and why.
TEST(DriverOptions, ASkippedDefaultsFileIsNamedWithItsReason) {
  test::TempDir tmp;
  struct Case {
    mode_t mode;
    uid_t owner;
    std::string reason;
  };
  std::vector<Case> cases = {{0666, 0, "others can write it (mode 0666)"},
                             {0620, 0, "others can write it (mode 0620)"}};
  if (::geteuid() == 0) cases.push_back({0644, 65534, "it belongs to user 65534, not to root"});
  for (const Case& c : cases) {
    tmp.write("defaults", "QUORVANE_SET=sales\n");
    ::chmod(tmp.at("defaults").c_str(), c.mode);
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(tmp.at("defaults").c_str(), c.owner, 0), 0);
    }
    std::string warning;
    EXPECT_TRUE(read_defaults(tmp.at("defaults"), &warning).empty()) << c.reason;
    EXPECT_EQ(warning, tmp.at("defaults") + " is not used: " + c.reason);
  }
  tmp.mkdir("adir");
  std::string warning;
  read_defaults(tmp.at("adir"), &warning);
  EXPECT_EQ(warning, tmp.at("adir") + " is not used: it is not a regular file");
}

TEST(AuditReach, ALogSocketThatIsNotThereIsNoticed) {
  test::TempDir tmp;
  EXPECT_FALSE(audit_reachable(tmp.at("log").c_str()));
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = tmp.at("log");
  ASSERT_LT(path.size(), sizeof addr.sun_path);
  path.copy(addr.sun_path, path.size());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  EXPECT_TRUE(audit_reachable(path.c_str()));
  ::close(fd);
}

TEST(AuditLine, NamesWhatRanButNeverTheTypedArguments) {
  test::TempDir tmp;
  // The two numbers differ, and the item is encoded before the menu, so a reader that went by
  // order instead of by name would swap them in the line.
  memvar::Record menu{"XCURRMENU", memvar::Type::kNumeric, "", 2};
  memvar::Record item{"XCURRITEM", memvar::Type::kNumeric, "", 3};
  tmp.write("state.dat", memvar::encode({item, menu}));
  struct Case {
    Batch batch;
    std::string position;
    std::string want;
  };
  // With a second batch the command is its first non-empty line, with %1 and %2 left unfilled. The
  // arguments are only counted: "s3cret  pass word" gives args=3, the double blank counting once.
  // Without a second batch the command is the first line of choice1, and a missing position file
  // turns menu and item into "-".
  const std::vector<Case> cases = {
      {{"/b", "choice2 s3cret  pass word\x1a", std::string("\r\nls -l %1 > %2\r\necho done\x1a")},
       tmp.at("state.dat"),
       "ran: user=ann tty=/dev/pts/4 set=/srv/menus/sales menu=2 item=3 "
       "command=\"ls -l %1 > %2\" args=3 status=7"},
      {{"/b", "cal\r\necho more\x1a", std::nullopt},
       tmp.at("missing.dat"),
       "ran: user=ann tty=/dev/pts/4 set=/srv/menus/sales menu=- item=- command=\"cal\" args=0 "
       "status=7"},
  };
  for (const Case& c : cases) {
    const std::string line =
        audit_line("ann", "/dev/pts/4", "/srv/menus/sales", c.position, c.batch, 7);
    EXPECT_EQ(line, c.want);
    EXPECT_EQ(line.find("s3cret"), std::string::npos);
  }
}

}  // namespace
}  // namespace qv::driver
