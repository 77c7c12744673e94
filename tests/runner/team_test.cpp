// Runs on a set shared by a team: each user's place and arguments in a state
// file of their own, nothing written into the set, a missing index built
// outside it, a set held by network runners joined, and where the hand-off
// files go and how the driver learns of them.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "engine/tables.h"
#include "platform/handoff_report.h"
#include "platform/host_entries.h"
#include "platform/keys.h"
#include "platform/sha256.h"
#include "platform/user_id.h"
#include "runner/handoff.h"
#include "store/user_state.h"
#include "support/runner_rig.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Menu 1: Sales (a submenu) and Calendar; menu 2: Hello and Greet, which
// asks for a name.
MenuSetDescription team_set(const std::string& greet_command = "echo hi %1") {
  MenuSetDescription spec;
  ItemRecord greet = test::command_item(2, 2, "Greet", greet_command);
  greet.ARGPROMPT = "Name";
  greet.LASTARGS = "Admin";
  spec.items = {test::submenu_item(1, 1, "Sales", 2), test::command_item(1, 2, "Calendar", "cal"),
                test::command_item(2, 1, "Hello", "echo hello"), greet};
  spec.titles = {test::menu_title(1, "Main"), test::menu_title(2, "Sales")};
  return spec;
}

std::string highlighted(const ScreenBuffer& b) { return test::row_in_attr(b, 224); }
std::string title(const ScreenBuffer& b) { return test::row_in_attr(b, 62); }

// The set directory's entries with their sizes and times: what a run must
// leave unchanged.
std::string listing(const std::string& dir) {
  std::string out;
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  for (const auto& n : names) {
    const fs::path p = fs::path(dir) / n;
    std::error_code ec;
    const auto size = fs::is_regular_file(p) ? fs::file_size(p, ec) : 0;
    out += n + " " + std::to_string(size) + " " +
           std::to_string(fs::last_write_time(p, ec).time_since_epoch().count()) + "\n";
  }
  return out;
}

struct TeamRig {
  TeamRig() { r.build(team_set()); }
  // A network run with the user's state directory below the test's folder.
  int run(const std::vector<std::string>& words = {"sales"}) {
    r.session().place.state_dir = r.f.tmp.at("state/quorvane");
    RunOptions opts;
    opts.network = true;
    return r.run(words, opts);
  }
  std::string state_path() {
    const std::string name = UserState::file_name_for(*host::resolved(r.set_path()));
    return r.f.tmp.at("state/quorvane/" + name);
  }
  // Into Sales, down to Greet, "Ann" typed: the command handed off.
  void greet_ann() {
    r.platform().key(key::kEnter);
    r.platform().key(key::kDown);
    r.platform().key(key::kEnter);
    r.platform().type("Ann");
    r.platform().key(key::kEnter);
  }
  // Enter at wherever the menus resume, the screen kept at 10, then out.
  void enter_and_look() {
    r.snapshot_at(5);
    r.platform().key_at(5, key::kEnter);
    r.snapshot_at(10);
    r.platform().key_at(10, key::kEsc);
    for (int i = 0; i < 3; ++i) r.platform().key_at(20, key::kEsc);
  }
  test::RunnerRig r;
};

TEST(TeamRun, EachUsersPlaceAndArgumentsComeBackFromTheirOwnStateFile) {
  TeamRig t;
  const std::string before = listing(t.r.set_path());
  t.greet_ann();
  ASSERT_EQ(t.run(), 0);
  EXPECT_EQ(t.r.start_file("choice1.bat"), std::string("choice2 Ann\x1a"));
  EXPECT_EQ(listing(t.r.set_path()), before);  // nothing written into the set
  EXPECT_EQ(t.r.item(2, 2)->LASTARGS.substr(0, 5), "Admin");
  ASSERT_TRUE(fs::is_regular_file(t.state_path()));
#ifndef _WIN32
  // (On Windows the file takes the private directory's DACL.)
  struct stat st;
  ASSERT_EQ(::stat(t.state_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
#endif

  t.r.restart();
  t.enter_and_look();
  ASSERT_EQ(t.run(), 0);
  EXPECT_EQ(title(t.r.shot(5)), "Sales");
  EXPECT_EQ(highlighted(t.r.shot(5)), "Greet");
  EXPECT_TRUE(test::shows(t.r.shot(10), "Ann")) << "the user's own arguments are offered";
  EXPECT_EQ(listing(t.r.set_path()), before);
}

TEST(TeamRun, TheAdministratorsSettingsStillComeFromTheSet) {
  TeamRig t;
  t.greet_ann();
  ASSERT_EQ(t.run(), 0);
  // The administrator switches the clock off and sets a position of the
  // set's own; only the first reaches the user.
  t.r.write_settings({test::flag_setting("XDISPTIME", false), test::number_setting("XCURRMENU", 1),
                      test::number_setting("XCURRITEM", 2)});
  t.r.restart();
  t.enter_and_look();
  ASSERT_EQ(t.run(), 0);
  EXPECT_FALSE(t.r.pub().XDISPTIME);
  EXPECT_EQ(highlighted(t.r.shot(5)), "Greet");
}

TEST(TeamRun, AStateFileThatCannotBeTrustedStartsAtTheTopMenu) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> spoil;
  };
  const std::vector<Case> cases = {
      {"cut short", [](const std::string& p) { fs::resize_file(p, fs::file_size(p) - 3); }},
      {"without its end byte",
       [](const std::string& p) { fs::resize_file(p, fs::file_size(p) - 1); }},
      {"garbage",
       [](const std::string& p) { std::ofstream(p, std::ios::binary) << std::string(90, '\xff'); }},
#ifndef _WIN32
      // (Modes, links and owners as POSIX hosts have them; the Windows form
      // of the check is the platform's, tested there.)
      {"readable by others", [](const std::string& p) { ::chmod(p.c_str(), 0644); }},
      {"a symbolic link",
       [](const std::string& p) {
         fs::rename(p, p + ".real");
         fs::create_symlink(p + ".real", p);
       }},
      {"of another user",
       [](const std::string& p) {
         if (::geteuid() == 0)
           ::chown(p.c_str(), 65534, 65534);
         else
           ::chmod(p.c_str(), 0644);
       }},
#endif
  };
  for (const Case& c : cases) {
    TeamRig t;
    t.greet_ann();
    ASSERT_EQ(t.run(), 0) << c.what;
    c.spoil(t.state_path());
    t.r.restart();
    t.enter_and_look();
    ASSERT_EQ(t.run(), 0) << c.what;
    EXPECT_EQ(title(t.r.shot(5)), "Main") << c.what;
    EXPECT_EQ(highlighted(t.r.shot(5)), "Sales") << c.what;
  }
}

TEST(TeamRun, APublishedSetKeepsThePlaceWhileItExistsAndDropsChangedArguments) {
  struct Case {
    MenuSetDescription next;
    std::string title, item;
    bool ann_offered;
  };
  MenuSetDescription without_greet = team_set();
  without_greet.items.pop_back();
  const std::vector<Case> cases = {
      {team_set(), "Sales", "Greet", true},
      {team_set("echo hello there %1"), "Sales", "Greet", false},  // its command changed
      {without_greet, "Main", "Sales", false},                     // the item is gone
  };
  for (const Case& c : cases) {
    TeamRig t;
    t.greet_ann();
    ASSERT_EQ(t.run(), 0);
    t.r.build(c.next);
    t.r.restart();
    t.enter_and_look();
    ASSERT_EQ(t.run(), 0);
    EXPECT_EQ(title(t.r.shot(5)), c.title) << c.item;
    EXPECT_EQ(highlighted(t.r.shot(5)), c.item);
    EXPECT_EQ(test::shows(t.r.shot(10), "Ann"), c.ann_offered) << c.item;
  }
}

TEST(TeamRun, StateFileNamesFollowTheCanonicalSetPath) {
  EXPECT_EQ(UserState::file_name_for("/srv/quorvane/sales"), "%2Fsrv%2Fquorvane%2Fsales.dat");
  EXPECT_EQ(UserState::file_name_for("/a%2Fb"), "%2Fa%252Fb.dat");
  // What the host keeps out of file names is written as "%" and hex digits.
#ifdef _WIN32
  EXPECT_EQ(UserState::file_name_for("C:/menus/sales"), "C%3A%2Fmenus%2Fsales.dat");
#else
  EXPECT_EQ(UserState::file_name_for("C:/menus/sales"), "C:%2Fmenus%2Fsales.dat");
#endif
  const std::string deep = "/" + std::string(300, 'x');
  EXPECT_LE(UserState::file_name_for(deep).size(), 255u);
  EXPECT_NE(UserState::file_name_for(deep), UserState::file_name_for(deep + "y"));
}

// Two runners of one user on one set: the later write wins, and a reader
// never finds a torn file in between.
TEST(TeamRun, TwoRunnersOfOneUserNeverTearTheStateFile) {
  test::TempDir tmp;
  const std::string path = tmp.at("state/quorvane/x.dat");
  std::atomic<bool> done{false};
  const auto writer = [&](double menu) {
    UserState st(path, current_user());
    for (int i = 0; i < 200; ++i) {
      st.set_position({menu, static_cast<double>(i % 9 + 1), "     1", "   1"});
      st.remember(menu, 1, "Name", "echo %1", std::string(500, static_cast<char>('a' + i % 26)));
      ASSERT_TRUE(st.save());
    }
  };
  UserState first(path, current_user());
  ASSERT_TRUE(first.save());
  int reads = 0, torn = 0;
  std::thread reader([&] {
    while (!done) {
      UserState st(path, current_user());
      ++reads;
      if (!st.load()) ++torn;
    }
  });
  std::thread a(writer, 2), b(writer, 3);
  a.join();
  b.join();
  done = true;
  reader.join();
  EXPECT_GT(reads, 0);
  EXPECT_EQ(torn, 0);
  UserState last(path, current_user());
  ASSERT_TRUE(last.load());
  EXPECT_TRUE(last.position()->menu == 2 || last.position()->menu == 3);
}

TEST(SharedSet, AMissingIndexIsBuiltForTheRunAndNeverWrittenIntoTheSet) {
  TeamRig t;
  fs::remove(t.r.set_path("vrx.ntx"));
  fs::remove(t.r.set_path("vrxtitle.ntx"));
  const std::string before = listing(t.r.set_path());
  t.greet_ann();
  ASSERT_EQ(t.run(), 0);
  EXPECT_EQ(t.r.start_file("choice2.bat"), std::string("echo hi %1\x1a"));
  EXPECT_EQ(listing(t.r.set_path()), before);
}

TEST(SharedSet, ARunnerJoinsASetHeldByNetworkRunnersInNetworkRunMode) {
  TeamRig t;
  DosFs other_fs({{'C', t.r.f.tmp.path()}}, t.r.set_path());
  RuntimeStatus status;
  Tables other(other_fs, status);
  other.set_exclusive(false);
  other.use("VRX");
  const std::string before = listing(t.r.set_path());
  t.greet_ann();
  ASSERT_EQ(t.r.run({"sales"}), 0);  // network-run mode not asked for
  EXPECT_TRUE(t.r.pub().NETWORKRUN);
  EXPECT_EQ(t.r.start_file("choice1.bat"), std::string("choice2 Ann\x1a"));
  EXPECT_EQ(listing(t.r.set_path()), before);
}

#ifndef _WIN32
// (Modes and owners, FUSE mounts and the report's pipe as POSIX hosts have
// them: on Windows who may write a set is read from its DACL, tested in the
// platform's tests, and the report goes through an inherited handle.)

// Only the owner of a set that nobody else can write runs it in ordinary
// mode. Anyone else, or anyone at all when others can write it, runs it in
// network-run mode: their arguments, place and settings stay their own.
TEST(SharedSet, ASetOthersCanWriteOrThatIsNotTheUsersIsRunInNetworkRunMode) {
  struct Case {
    const char* what;
    mode_t mode;
    uid_t owner;  // 0: the user running the test
    bool network;
  };
  const std::vector<Case> cases = {
      {"the user's, nobody else can write it", 0755, 0, false},
      {"the user's, the group can write it", 0775, 0, true},
      {"the user's, everyone can write it", 0777, 0, true},
      {"another user's", 0755, 65534, true},
      {"another user's, the group can write it", 0775, 65534, true},
  };
  for (const Case& c : cases) {
    if (c.owner != 0 && ::geteuid() != 0) continue;
    SCOPED_TRACE(c.what);
    TeamRig t;
    ASSERT_EQ(::chmod(t.r.set_path().c_str(), c.mode), 0);
    if (c.owner != 0) {
      ASSERT_EQ(::chown(t.r.set_path().c_str(), c.owner, c.owner), 0);
    }
    t.r.session().place.state_dir = t.r.f.tmp.at("state/quorvane");
    const std::string before = listing(t.r.set_path());
    t.greet_ann();
    ASSERT_EQ(t.r.run({"sales"}), 0);  // network-run mode not asked for
    EXPECT_EQ(t.r.pub().NETWORKRUN, c.network);
    EXPECT_EQ(t.r.start_file("choice1.bat"), std::string("choice2 Ann\x1a"));
    if (c.network) {
      EXPECT_EQ(listing(t.r.set_path()), before);
      EXPECT_TRUE(t.r.f.tmp.exists(t.state_path().substr(t.r.f.tmp.path().size() + 1)));
    } else {
      EXPECT_TRUE(t.r.set_file("settings.dat").has_value());
    }
  }
}

// A FUSE mount of the start directory over itself (bindfs), unmounted when
// the test is done; mounted() is false, with the reason, where FUSE cannot
// start.
class FuseMount {
 public:
  explicit FuseMount(const std::string& dir) : dir_(dir) {
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
      why_ = "no /dev/fuse to use";
      return;
    }
    const std::string cmd = "bindfs '" + dir + "' '" + dir + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) {
      why_ = "bindfs cannot mount here";
      return;
    }
    mounted_ = true;
  }
  ~FuseMount() {
    if (mounted_ && std::system(("fusermount -u '" + dir_ + "'").c_str()) != 0)
      ADD_FAILURE() << "cannot unmount " << dir_;
  }
  FuseMount(const FuseMount&) = delete;
  FuseMount& operator=(const FuseMount&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }

 private:
  std::string dir_;
  std::string why_;
  bool mounted_ = false;
};

// Two sshfs or bindfs mounts of one share keep each one's file locks to
// itself, so a runner there cannot learn of the others: it runs the set in
// network-run mode unless told QUORVANE_NETWORK=0.
TEST(SharedSet, ASetOnAFileSystemThatKeepsLocksLocalIsRunInNetworkRunMode) {
  for (bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "QUORVANE_NETWORK=0" : "not asked");
    TeamRig t;
    FuseMount mount(t.r.start_path());
    if (!mount.mounted()) GTEST_SKIP() << mount.why();
    t.r.session().place.state_dir = t.r.f.tmp.at("state/quorvane");
    const std::string before = listing(t.r.set_path());
    t.greet_ann();
    RunOptions opts;
    opts.network_refused = refused;
    ASSERT_EQ(t.r.run({"sales"}, opts), 0);
    EXPECT_EQ(t.r.pub().NETWORKRUN, !refused);
    EXPECT_EQ(t.r.start_file("choice1.bat"), std::string("choice2 Ann\x1a"));
    if (!refused) {
      EXPECT_EQ(listing(t.r.set_path()), before);
    }
  }
}

// The report the runner sends down the driver's pipe.
std::optional<HandoffReport> report_of(int fd) {
  char buf[4096];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  return decode_report(n > 0 ? std::string(buf, static_cast<size_t>(n)) : "");
}

TEST(HandOffPlace, TheBatchDirectoryIsTheFirstThatApplies) {
  struct Case {
    bool batch_dir, lan, default_dir, set_exists;
    std::string expected;  // below the test's folder
  };
  const std::vector<Case> cases = {
      {true, true, true, true, "given"},       // QUORVANE_BATCHDIR before all
      {false, true, true, true, "vrx"},        // the LAN batch directory, on drive C
      {false, false, true, true, "private"},   // the user's own directory
      {false, false, false, true, "start"},    // beside the set, as the headless rig has it
      {false, false, true, false, "private"},  // the no-set batch goes there too
      {true, false, false, false, "given"},
  };
  for (const Case& c : cases) {
    test::RunnerRig r;
    r.build(team_set());
    if (c.lan) r.write_settings({test::flag_setting("XLAN_ENV", true)});
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    Placement& p = r.session().place;
    p.report_fd = fds[1];
    if (c.batch_dir) p.batch_dir = r.f.tmp.mkdir("given");
    if (c.default_dir) p.default_batch = r.f.tmp.mkdir("private");
    r.platform().key(key::kDown);
    r.platform().key(key::kEnter);
    ASSERT_EQ(r.run({c.set_exists ? "sales" : "nosuch"}), 0);
    ::close(fds[1]);
    const auto report = report_of(fds[0]);
    ::close(fds[0]);
    const std::string where = r.f.tmp.at(c.expected);
    ASSERT_TRUE(report) << c.expected;
    EXPECT_EQ(report->dir, where);
    EXPECT_TRUE(r.f.tmp.exists(c.expected + "/choice1.bat")) << c.expected;
    // The digest of the very bytes written, for the driver to match.
    EXPECT_EQ(report->choice1, sha256_hex(r.f.tmp.read(c.expected + "/choice1.bat")));
    if (c.set_exists) {
      EXPECT_EQ(report->set, r.set_path());
      EXPECT_EQ(r.f.tmp.read(c.expected + "/choice1.bat"), "cal\x1a");
    } else {
      EXPECT_EQ(report->set, "");
    }
  }
}

TEST(HandOffPlace, ABatchThatCannotBeWrittenIsReportedNotLeftStale) {
  test::RunnerRig r;
  r.build(team_set());
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  r.session().place.report_fd = fds[1];
  r.session().place.batch_dir = r.f.tmp.at("missing-dir");
  r.platform().key(key::kDown);
  r.platform().key(key::kEnter);
  ASSERT_EQ(r.run({"sales"}), 0);
  ::close(fds[1]);
  const auto report = report_of(fds[0]);
  ::close(fds[0]);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->dir, "");
  EXPECT_NE(report->failed.find("choice1.bat in " + r.f.tmp.at("missing-dir")), std::string::npos)
      << report->failed;
}

// A run that ends on the error screen says so, with the error's text, so
// that the driver does not report a missing batch.
TEST(HandOffPlace, TheErrorScreenIsReportedWithItsText) {
  test::RunnerRig r;
  r.build(team_set());
  r.f.tmp.write("start/sales/vrx.ntx", std::string(1024, '\xff'));
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  r.session().place.report_fd = fds[1];
  r.platform().key('q');
  ASSERT_EQ(r.run({"sales"}), 0);  // the quit service's status stays
  ::close(fds[1]);
  const auto report = report_of(fds[0]);
  ::close(fds[0]);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->error, "index file corrupted");
  EXPECT_EQ(report->set, r.set_path());
  EXPECT_EQ(report->dir, "");
}

#endif

}  // namespace
}  // namespace qv
