// The error handlers: each failure class on its handler's screen with its
// exact texts, in whole runs on damaged or held sets and from the dispatcher
// directly; printing the screen, the printer handler's retry, and the end of
// the program with nothing saved and nothing handed off.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <new>

#include "engine/tables.h"
#include "errors/errorsys.h"
#include "platform/keys.h"
#include "store/menu_store.h"
#include "support/runner_rig.h"

namespace qv {
namespace {

const std::string kFilesHint = "Make sure that you have FILES=20 or more in your Config.sys file";

MenuSetDescription small_set() {
  MenuSetDescription spec;
  spec.items = {test::command_item(1, 1, "Calendar", "cal"),
                test::text_item(1, 2, "Read me", "Some text", 30, 1)};
  spec.titles = {test::menu_title(1, "Main")};
  return spec;
}

// The fixed part of the fatal-error screen, cell by cell where it matters.
void expect_error_screen(const ScreenBuffer& b) {
  EXPECT_EQ(b.text_utf8(1, 1, 1), "┌");
  EXPECT_EQ(b.text_utf8(1, 78, 1), "┐");
  EXPECT_EQ(b.text_utf8(23, 1, 1), "└");
  EXPECT_EQ(b.text_utf8(23, 78, 1), "┘");
  EXPECT_EQ(b.text_utf8(1, 2, 76), [] {
    std::string s;
    for (int i = 0; i < 76; ++i) s += "─";
    return s;
  }());
  EXPECT_EQ(b.text_utf8(3, 3, 52), "The Quorvane has encountered a catastrophic error...");
  EXPECT_EQ(b.text_utf8(4, 3, 67),
            "If you do not know the cause of this error (e.g. open drive door), ");
  EXPECT_EQ(b.text_utf8(5, 3, 47), "please print the screen and send the output to:");
  EXPECT_EQ(b.text_utf8(12, 3, 24), "Vital error information:");
  EXPECT_EQ(b.text_utf8(15, 3, 16), "Possible causes:");
  // The contact lines, centred in the 74 columns from column 3.
  const auto contact = contact_lines(nullptr);
  for (int i = 0; i < 4; ++i) {
    const std::string& line = contact[static_cast<size_t>(i)];
    const int pad = (74 - static_cast<int>(line.size())) / 2;
    EXPECT_EQ(b.text_utf8(7 + i, 3 + pad, static_cast<int>(line.size())), line);
  }
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) ASSERT_EQ(b.attr(r, c), 15) << r << "," << c;
}

// What a row shows from column 3 on, trailing blanks and the frame removed.
std::string from_col3(const ScreenBuffer& b, int row) {
  std::string text = b.text_utf8(row, 3, 75);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

void expect_prompt_at(const ScreenBuffer& b, int row) {
  EXPECT_EQ(from_col3(b, row), "Press P to print the screen before quitting, any other key to");
  EXPECT_EQ(from_col3(b, row + 1), "quit immediately without printing");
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

// The handlers' own lines, from the dispatcher, for every class of failure.
TEST(ErrorHandlers, EachFailureClassShowsItsHandlersLines) {
  struct Case {
    Failure failure;
    int dos_error;
    bool net_error;
    std::string vital;
    std::string cause;
  };
  const Failure mismatch(FailureKind::kTypeMismatch, "+", {Value("a"), Value::number(1)});
  Failure in_key(FailureKind::kExpressionError, "STR", {Value(true)});
  in_key.in_context("index key");
  Failure without_value(FailureKind::kTypeMismatch, "REPLACE");
  without_value.without_value();
  const std::vector<Case> cases = {
      {mismatch, 0, false, "Proc <startup> line 0, type mismatch", "Program bug"},
      {in_key, 0, false, "Proc <startup> line 0, expression error (in index key)", "Program bug"},
      {without_value, 0, false, "Proc <startup> line 0, type mismatch", "Program bug"},
      {Failure(FailureKind::kZeroDivide, "/", {Value::number(1), Value::number(0)}), 0, false,
       "Proc <startup> line 0, zero divide", "Program bug"},
      {Failure(FailureKind::kUndefinedIdentifier, "_1", {Value("B->TITLE")}), 0, false,
       "Proc <startup> line 0, undefined identifier B->TITLE", "Program bug"},
      {Failure(FailureKind::kNotAnArray, "_1", {Value("MENUARRAY")}), 0, false,
       "Proc <startup> line 0, not an array MENUARRAY", "Program bug"},
      {Failure(FailureKind::kRunError, "RUN"), 0, false, "Proc <startup> line 0, RUN error",
       "Program bug"},
      {Failure(FailureKind::kLockRequired), 0, false, "Proc <startup> line 0, lock required",
       "Program bug"},
      {Failure(FailureKind::kOpenError, "USE", {Value("VRX.DBF")}), 2, false,
       "Proc <startup> line 0, open error VRX.DBF (2)", kFilesHint},
      {Failure(FailureKind::kOpenError, "USE", {Value("VRX.DBF")}), 5, true,
       "Proc <startup> line 0, open error VRX.DBF (5)", "LAN error"},
      {Failure(FailureKind::kOpenError, "INDEX ON", {Value("VRX.NTX")}), 5, true,
       "Proc <startup> line 0, open error VRX.NTX (5)", kFilesHint},
      {Failure(FailureKind::kOpenError, "SET INDEX", {Value("VRX.NTX")}), 32, true,
       "Proc <startup> line 0, open error VRX.NTX (32)", kFilesHint},
  };
  for (const Case& c : cases) {
    test::SessionFixture f;
    Session& s = *f.session;
    ERRORSYS(s, contact_lines(nullptr));
    f.rt->status.dos_error = c.dos_error;
    f.rt->status.net_error = c.net_error;
    f.platform.key('q');
    EXPECT_EQ(f.run_to_end([&] { dispatch_failure(s, c.failure); }), 0) << c.vital;
    const ScreenBuffer& b = f.platform.shown();
    expect_error_screen(b);
    EXPECT_EQ(from_col3(b, 13), c.vital);
    EXPECT_EQ(from_col3(b, 16), c.cause) << c.vital;
    expect_prompt_at(b, 19);
  }
}

TEST(ErrorHandlers, AFailureInsideAHandlerGetsTheOneLineReport) {
  test::SessionFixture f;
  Session& s = *f.session;
  ERRORSYS(s, contact_lines(nullptr));
  s.rt.registry.define("DB_ERROR", [&s](Args) -> Value {
    ProcFrame frame(s.rt.procs, "DB_ERROR");
    frame.line(2);
    throw Failure(FailureKind::kZeroDivide, "/");
  });
  f.platform.key('q');
  EXPECT_EQ(f.run_to_end([&] { dispatch_failure(s, Failure(FailureKind::kIndexFileCorrupted)); }),
            0);
  std::string row0 = f.platform.shown_row(0);
  EXPECT_EQ(row0.substr(0, 37), "Proc DB_ERROR line 2, multiple errors");
}

TEST(ErrorHandlers, TheOneLineReportWaitsForAKeyAndNothingElse) {
  test::SessionFixture f;
  Session& s = *f.session;
  f.platform.set_mouse(true);
  const int up[] = {5, 24, 0, 0};
  s.mouse.trap(3, up);
  s.mouse.trap_set();
  int saver_runs = 0;
  s.rt.registry.define("INACTIVITY", [&](Args) {
    ++saver_runs;
    return Value(false);
  });
  s.rt.keyboard.set_timeout(100, "inactivity()", 26);
  s.clock.start(0, 68, 30);
  for (uint64_t at = 10; at < 40; ++at) f.platform.move_at(at, 0, 8);
  f.platform.key_at(5000, 'q');
  EXPECT_EQ(f.run_to_end([&] { one_line_report(s, "LOADARRAY", 3, "out of memory"); }), 0);
  EXPECT_EQ(f.platform.now(), 5000u);
  EXPECT_EQ(saver_runs, 0);
  EXPECT_EQ(f.platform.shown_row(0).substr(0, 36), "Proc LOADARRAY line 3, out of memory");
  EXPECT_EQ(f.platform.shown_row(0).substr(36), std::string(44, ' '));
}

TEST(ErrorHandlers, ContactLinesAreASettingOfFourLines) {
  EXPECT_EQ(contact_lines("A|B|C|D|E"), (std::vector<std::string>{"A", "B", "C", "D"}));
  EXPECT_EQ(contact_lines("Only one"), (std::vector<std::string>{"Only one", "", "", ""}));
  EXPECT_EQ(contact_lines(std::string(100, 'x').c_str())[0], std::string(74, 'x'));
  EXPECT_EQ(contact_lines("").size(), 4u);
}

// Where the procedure stack says a failure arose, as the catcher takes it.
TEST(ProcedureStack, TheOriginIsTheInnermostFrameTheFailureLeft) {
  using Body = std::function<ProcStack::Place(ProcStack&)>;
  // Runs `inner` and takes the origin of the failure it lets out.
  auto caught = [](ProcStack& procs, const std::function<void()>& inner) {
    try {
      inner();
    } catch (const Failure&) {
      return procs.take_origin();
    }
    ADD_FAILURE() << "nothing failed";
    return ProcStack::Place{};
  };
  auto fail = [] { throw Failure(FailureKind::kLockRequired); };
  struct Case {
    const char* what;
    Body body;
    std::string name;
    int line;
  };
  const std::vector<Case> cases = {
      {"no procedure running", [&](ProcStack& p) { return caught(p, fail); }, "<startup>", 0},
      {"two frames deep",
       [&](ProcStack& p) {
         return caught(p, [&] {
           ProcFrame outer(p, "RESETSTUFF");
           outer.line(4);
           ProcFrame inner(p, "SAVESETTIN");
           inner.line(2);
           fail();
         });
       },
       "SAVESETTIN", 2},
      {"caught in the frame it arose in",
       [&](ProcStack& p) {
         ProcFrame frame(p, "FINISHUP");
         frame.line(3);
         return caught(p, fail);
       },
       "FINISHUP", 3},
      {"after an earlier failure was handled",
       [&](ProcStack& p) {
         return caught(p, [&] {
           ProcFrame outer(p, "DISPLAYMEN");
           try {
             ProcFrame inner(p, "REDISPLAY");
             inner.line(9);
             fail();
           } catch (const Failure&) {
           }
           { ProcFrame again(p, "REDISPLAY"); }
           outer.line(4);
           fail();
         });
       },
       "DISPLAYMEN", 4},
      {"taken once",
       [&](ProcStack& p) {
         caught(p, [&] {
           ProcFrame frame(p, "LOADARRAY");
           fail();
         });
         return p.take_origin();
       },
       "<startup>", 0},
  };
  for (const Case& c : cases) {
    ProcStack procs;
    const ProcStack::Place at = c.body(procs);
    EXPECT_EQ(at.name, c.name) << c.what;
    EXPECT_EQ(at.line, c.line) << c.what;
    EXPECT_EQ(procs.current().name, "<startup>") << c.what;  // every frame closed
  }
}

}  // namespace
}  // namespace qv
