// The error screen in whole runs on damaged or held sets: each failure on
// its handler's screen with its exact texts, printing the screen, the
// printer handler's retry, and the end of the program with nothing saved
// and nothing handed off.
#include <gtest/gtest.h>
#include <signal.h>
#ifndef _WIN32
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <new>

#include "engine/tables.h"
#include "errors/error_screen.h"
#include "errors/errorsys.h"
#include "platform/keys.h"
#include "store/menu_store.h"
#include "support/runner_rig.h"

namespace qv {
namespace {

using test::expect_error_screen;
using test::expect_prompt_at;
using test::from_col3;
using test::kFilesHint;

MenuSetDescription small_set() {
  MenuSetDescription spec;
  spec.items = {test::command_item(1, 1, "Calendar", "cal"),
                test::text_item(1, 2, "Read me", "Some text", 30, 1)};
  spec.titles = {test::menu_title(1, "Main")};
  return spec;
}

// Nothing of a run that ended on the error screen: no settings, no batch.
void expect_nothing_written(test::RunnerRig& r) {
  EXPECT_FALSE(r.start_file("choice1.bat").has_value());
  EXPECT_FALSE(r.set_file("choice1.bat").has_value());
  EXPECT_FALSE(r.start_file("choice2.bat").has_value());
  EXPECT_FALSE(r.set_file("settings.dat").has_value());
}

// The root of drive C is current after FINISHUP.
void expect_at_root(test::RunnerRig& r) {
  EXPECT_EQ(r.f.fs->current_drive(), 'C');
  EXPECT_EQ(r.f.fs->host_cwd(), r.f.tmp.path());
}

#ifndef _WIN32
// (File modes, and root's power over them, as POSIX hosts have them; on
// Windows who may read and write is the DACL's, which wine does not keep.)

// Takes away root's power to read and write files whatever their modes,
// while it lives, so that a file's mode decides again.
class ModesApply {
 public:
  ModesApply() {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    header_.pid = 0;
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    active_ = ::syscall(SYS_capset, &header_, reduced) == 0;
  }
  ~ModesApply() {
    if (active_) ::syscall(SYS_capset, &header_, saved_);
  }
  ModesApply(const ModesApply&) = delete;
  ModesApply& operator=(const ModesApply&) = delete;

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool active_ = false;
};

bool readable(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd >= 0) ::close(fd);
  return fd >= 0;
}

#endif

TEST(ErrorRun, ADamagedIndexIsAProgramBugOnTheDatabaseHandler) {
  test::RunnerRig r;
  r.build(small_set());
  r.f.tmp.write("start/sales/vrx.ntx", std::string(1024, '\xff'));
  r.platform().key('q');
  ASSERT_EQ(r.run({"sales"}), 0);
  const ScreenBuffer& b = r.platform().shown();
  expect_error_screen(b);
  EXPECT_EQ(from_col3(b, 13), "Proc INITIALIZE line 11, index file corrupted");
  EXPECT_EQ(from_col3(b, 16), "Program bug");
  EXPECT_EQ(from_col3(b, 17), "");
  expect_prompt_at(b, 19);
  expect_nothing_written(r);
  expect_at_root(r);
  EXPECT_TRUE(r.platform().printed().empty());
}

TEST(ErrorRun, ATableHeldByAnotherOpenerIsALanErrorOnUse) {
  struct Case {
    bool other_exclusive;
    bool network;
  };
  // (A table held only by shared openers is joined in network-run mode:
  // tests/runner/team_test.cpp.)
  for (const Case& c : {Case{true, false}, Case{true, true}}) {
    test::RunnerRig r;
    r.build(small_set());
    // Another workstation holds the item table.
    DosFs other_fs({{'C', r.f.tmp.path()}}, r.set_path());
    RuntimeStatus other_status;
    Tables other(other_fs, other_status);
    other.set_exclusive(c.other_exclusive);
    other.use("VRX");
    r.platform().key('n');
    RunOptions opts;
    opts.network = c.network;
    ASSERT_EQ(r.run({"sales"}, opts), 0);
    const ScreenBuffer& b = r.platform().shown();
    expect_error_screen(b);
    EXPECT_EQ(from_col3(b, 13), "Proc INITIALIZE line 11, open error VRX.DBF (32)")
        << c.other_exclusive << c.network;
    EXPECT_EQ(from_col3(b, 16), "LAN error");
    expect_nothing_written(r);
  }
}

TEST(ErrorRun, AMissingMemoFileIsAnOpenErrorWithTheFilesHint) {
  test::RunnerRig r;
  r.build(small_set());
  std::filesystem::remove(r.set_path("vrx.dbt"));
  r.platform().key(key::kEnter);
  ASSERT_EQ(r.run({"sales"}), 0);
  const ScreenBuffer& b = r.platform().shown();
  expect_error_screen(b);
  EXPECT_EQ(from_col3(b, 13), "Proc INITIALIZE line 11, open error VRX.DBT (2)");
  EXPECT_EQ(from_col3(b, 16), kFilesHint);
  expect_nothing_written(r);
}

#ifndef _WIN32
TEST(ErrorRun, ASettingsFileThatCannotBeReadIsAnOpenErrorOfRestore) {
  test::RunnerRig r;
  r.build(small_set());
  r.write_settings({test::number_setting("XCURRMENU", 1)});
  ::chmod(r.set_path("settings.dat").c_str(), 0);
  ModesApply modes;
  if (readable(r.set_path("settings.dat"))) GTEST_SKIP() << "file modes do not apply here";
  r.platform().key(' ');
  ASSERT_EQ(r.run({"sales"}), 0);
  const ScreenBuffer& b = r.platform().shown();
  expect_error_screen(b);
  EXPECT_EQ(from_col3(b, 13), "Proc INITIALIZE line 15, open error SETTINGS.DAT (5)");
  EXPECT_EQ(from_col3(b, 16), kFilesHint);
  EXPECT_FALSE(r.start_file("choice1.bat").has_value());
}

TEST(ErrorRun, ASettingsSaveThatFailsKeepsTheOldFileAndHandsNothingOff) {
  test::RunnerRig r;
  r.build(small_set());
  r.write_settings({test::number_setting("XINACTMINS", 7)});
  const std::string old = *r.set_file("settings.dat");
  ::chmod(r.set_path().c_str(), 0555);
  {
    ModesApply modes;
    const int probe = ::open(r.set_path("probe").c_str(), O_CREAT | O_WRONLY, 0600);
    if (probe >= 0) {
      ::close(probe);
      ::chmod(r.set_path().c_str(), 0755);
      GTEST_SKIP() << "file modes do not apply here";
    }
    r.platform().key(key::kEnter);
    r.platform().key_at(10, ' ');
    ASSERT_EQ(r.run({"sales"}), 0);
  }
  ::chmod(r.set_path().c_str(), 0755);
  const ScreenBuffer& b = r.platform().shown();
  expect_error_screen(b);
  EXPECT_EQ(from_col3(b, 13), "Proc SAVESETTIN line 2, open error SETTINGS.DAT (5)");
  EXPECT_EQ(from_col3(b, 16), kFilesHint);
  EXPECT_EQ(r.set_file("settings.dat"), old);
  EXPECT_FALSE(r.start_file("choice1.bat").has_value());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(r.set_path()),
                          std::filesystem::directory_iterator()),
            6);  // the five table files and the old settings
}

#endif

// A failure in the middle of a run, with the clock running and a mouse
// present: the error screen waits for a key and for nothing else.
TEST(ErrorRun, OnlyAKeyEndsTheErrorScreen) {
  test::RunnerRig r;
  r.build(small_set());
  std::filesystem::resize_file(r.set_path("vrx.dbt"), 512);  // the memos are gone
  r.platform().set_mouse(true);
  r.snapshot_at(50);
  r.platform().key_at(50, key::kEnter);
  for (uint64_t at = 60; at < 90; ++at) r.platform().move_at(at, 0, 8);
  MouseEvent right;
  right.right = true;
  r.platform().mouse_at(100, right);
  r.snapshot_at(19990);
  r.platform().key_at(20000, 'x');
  ASSERT_EQ(r.run({"sales"}), 0);
  EXPECT_EQ(test::row_in_attr(r.shot(50), 62), "Main");
  const ScreenBuffer& b = r.shot(19990);
  expect_error_screen(b);
  EXPECT_EQ(from_col3(b, 13), "Proc DISPLAYMEN line 4, open error VRX.DBT (13)");
  EXPECT_EQ(from_col3(b, 16), kFilesHint);
  EXPECT_EQ(r.platform().now(), 20000u);
  EXPECT_EQ(r.platform().shown().cells(), b.cells());
  EXPECT_FALSE(r.platform().mouse_events_enabled());
  expect_nothing_written(r);
}

TEST(ErrorRun, ATerminationSignalEndsTheErrorScreenToo) {
  test::RunnerRig r;
  r.build(small_set());
  r.f.tmp.write("start/sales/vrx.ntx", std::string(1024, '\xff'));
  r.platform().signal_at(500, SIGTERM);
  EXPECT_EQ(r.run({"sales"}), 128 + SIGTERM);
  expect_error_screen(r.platform().shown());
  expect_nothing_written(r);
}

// A failure, and running out of memory, while the picker waits for a key:
// both name the innermost procedure they unwound (SELMENU, inside REDISPLAY
// and DISPLAYMEN).
TEST(ErrorRun, AFailureNamesTheInnermostProcedureItLeft) {
  struct Case {
    std::function<void()> fail;
    int row, col;  // where the report stands: the error screen, the one-line report
    std::string report;
  };
  const std::vector<Case> cases = {
      {[] { throw Failure(FailureKind::kIndexFileCorrupted); }, 13, 3,
       "Proc SELMENU line 0, index file corrupted"},
      {[] { throw std::bad_alloc(); }, 0, 0, "Proc SELMENU line 0, out of memory"},
  };
  for (const Case& c : cases) {
    test::RunnerRig r;
    r.build(small_set());
    bool failed = false;
    r.rt().keyboard.add_tick_handler([&](uint32_t, uint32_t) -> std::optional<uint32_t> {
      if (failed) return std::nullopt;
      if (r.platform().now() < 50) return static_cast<uint32_t>(50 - r.platform().now());
      failed = true;
      c.fail();
      return std::nullopt;
    });
    r.platform().key_at(100, 'q');
    ASSERT_EQ(r.run({"sales"}), 0) << c.report;
    ASSERT_TRUE(failed) << c.report;
    const int len = static_cast<int>(c.report.size()) + 1;
    EXPECT_EQ(r.platform().shown().text_utf8(c.row, c.col, len), c.report + " ");
  }
}

TEST(ErrorRun, PPrintsTheScreenBeforeTheEnd) {
  for (int key : {'P', 'p'}) {
    test::RunnerRig r;
    r.build(small_set());
    r.f.tmp.write("start/sales/vrx.ntx", std::string(1024, '\0'));
    r.platform().key(key);
    ASSERT_EQ(r.run({"sales"}), 0);
    ASSERT_EQ(r.platform().printed().size(), 1u);
    std::string screen;
    for (int row = 0; row < 25; ++row) screen += r.row(row) + "\n";
    EXPECT_EQ(r.platform().printed()[0], screen);
    EXPECT_NE(screen.find("index file corrupted"), std::string::npos);
    expect_at_root(r);
    expect_nothing_written(r);
  }
}

class PrinterError : public ::testing::Test {
 protected:
  // A damaged index, P to print, and a printer that fails once.
  void start(const std::vector<int>& keys_after_p) {
    r.build(small_set());
    r.f.tmp.write("start/sales/vrx.ntx", std::string(1024, '\xff'));
    r.platform().fail_prints(1);
    r.platform().key_at(10, 'P');
    r.snapshot_at(20);
    uint64_t at = 20;
    for (int k : keys_after_p) {
      r.platform().key_at(at, k);
      at += 10;
      r.snapshot_at(at);
    }
    ASSERT_EQ(r.run({"sales"}), 0);
  }
  test::RunnerRig r;
};

void expect_printer_screen(const ScreenBuffer& b) {
  EXPECT_EQ(b.text_utf8(13, 3, 62),
            "Proc FINISHUP line 3, printer not ready" + std::string(23, ' '));
  EXPECT_EQ(b.text_utf8(13, 65, 12), "Retry? (Y/N)");
  EXPECT_EQ(from_col3(b, 16), "Printer not online");
  EXPECT_EQ(from_col3(b, 17), "Printer power off");
  EXPECT_EQ(from_col3(b, 18), "No printer connected");
}

TEST_F(PrinterError, YesRetriesThePrintAndTheProgramEnds) {
  start({'a', key::kEnter, 'y'});
  const ScreenBuffer& asked = r.shot(20);
  expect_error_screen(asked);
  expect_printer_screen(asked);
  EXPECT_EQ(from_col3(asked, 19), "");
  // Keys other than Y and N change nothing.
  EXPECT_EQ(r.shot(30).cells(), asked.cells());
  EXPECT_EQ(r.shot(40).cells(), asked.cells());
  // The retry printed the screen as it stands, the printer's question on it.
  ASSERT_EQ(r.platform().printed().size(), 1u);
  EXPECT_NE(r.platform().printed()[0].find("Retry? (Y/N)"), std::string::npos);
  expect_printer_screen(r.platform().shown());
  expect_at_root(r);
  expect_nothing_written(r);
}

TEST_F(PrinterError, NoAsksAgainLowerDownAndAnyKeyEnds) {
  start({'N', 'x'});
  const ScreenBuffer& after_no = r.shot(30);
  expect_printer_screen(after_no);
  expect_prompt_at(after_no, 21);
  EXPECT_TRUE(r.platform().printed().empty());
  expect_at_root(r);
  expect_nothing_written(r);
}

}  // namespace
}  // namespace qv
