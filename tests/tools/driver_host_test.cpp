// The driver's host steps on Windows (under wine): the runner started with
// the report pipe's handle, its report read back, how it ended, and a
// program that is not there.
#include "tools/menu/driver_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/temp_dir.h"

namespace qv::driver {
namespace {

// The stand-in's path as the Windows program sees it: the build tree is on
// wine's drive Z.
const std::string kChild = [] {
  std::string p = QV_REPORT_CHILD;
  if (!p.empty() && p[0] == '/') p = "Z:" + p;
  std::replace(p.begin(), p.end(), '/', '\\');
  return p;
}();

TEST(DriverHost, TheRunnerReportsThroughTheInheritedHandle) {
  test::TempDir dir;
  ReportPipe pipe;
  ASSERT_TRUE(pipe.ok());
  const ChildEnd end = run_runner({kChild, "ba7816bf"}, dir.path(), pipe);
  EXPECT_TRUE(end.known);
  EXPECT_EQ(shell_status(end, -1), 0);
  EXPECT_FALSE(ended_abnormally(end));
  const auto report = decode_report(pipe.read_all());
  ASSERT_TRUE(report);
  std::string native = dir.path();
  std::replace(native.begin(), native.end(), '/', '\\');
  EXPECT_EQ(report->dir, native);
  EXPECT_EQ(report->choice1, "ba7816bf");
}

TEST(DriverHost, ACrashIsAnAbnormalEndAnExitStatusIsNot) {
  test::TempDir dir;
  ReportPipe crashed;
  const ChildEnd end = run_runner({kChild, "x", "0xC0000005"}, dir.path(), crashed);
  EXPECT_TRUE(ended_abnormally(end));
  ReportPipe failed;
  const ChildEnd three = run_runner({kChild, "x", "3"}, dir.path(), failed);
  EXPECT_EQ(shell_status(three, -1), 3);
  EXPECT_FALSE(ended_abnormally(three));
}

TEST(DriverHost, ARunnerThatIsNotThereEndsTheCycle) {
  test::TempDir dir;
  ReportPipe pipe;
  EXPECT_EQ(shell_status(run_runner({"no-such-runner"}, dir.path(), pipe), -1), 127);
  EXPECT_EQ(shell_status(run_runner({"C:\\no\\vrx.exe"}, dir.path(), pipe), -1), 127);
  EXPECT_EQ(pipe.read_all(), "");
}

TEST(DriverHost, TheCommandNotFoundIsNamed) {
  EXPECT_NE(failure_line(9009).find("not found"), std::string::npos);
  EXPECT_EQ(failure_line(2).find("not found"), std::string::npos);
}

}  // namespace
}  // namespace qv::driver
