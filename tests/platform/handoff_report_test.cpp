// The hand-off report's pipe: what the runner sends through the value the
// driver gives it comes out at the driver's end, and nothing else is taken
// for that value.
#include "platform/handoff_report.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

TEST(ReportPipe, AReportSentThroughTheChildsValueReachesTheDriver) {
  ReportPipe pipe;
  ASSERT_TRUE(pipe.ok());
  const int fd = report_fd_from(pipe.child_value().c_str());
  ASSERT_NE(fd, -1);
  HandoffReport sent;
  sent.dir = "C:\\Users\\ann\\batch";
  sent.set = "D:\\sets\\sales";
  sent.choice1 = std::string(64, 'a');
  send_report(fd, sent);
  pipe.close_child_end();
  const auto got = decode_report(pipe.read_all());
  ASSERT_TRUE(got);
  EXPECT_EQ(got->dir, sent.dir);
  EXPECT_EQ(got->set, sent.set);
  EXPECT_EQ(got->choice1, sent.choice1);
  EXPECT_EQ(pipe.read_all(), "");  // read once, and no wait for more
}

TEST(ReportPipe, NothingSentReadsAsNoReport) {
  ReportPipe pipe;
  pipe.close_child_end();
  EXPECT_EQ(pipe.read_all(), "");
  EXPECT_FALSE(decode_report(""));
}

TEST(ReportPipe, ValuesThatNameNoPipeAreRefused) {
  for (const char* value : {"", "x", "12x", "-5", "0", "1", "2", "99999999999"})
    EXPECT_EQ(report_fd_from(value), -1) << value;
  EXPECT_EQ(report_fd_from(nullptr), -1);
}

}  // namespace
}  // namespace qv
