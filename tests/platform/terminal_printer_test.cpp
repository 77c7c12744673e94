// Printing the screen through a printer command.
#include <gtest/gtest.h>

#include "platform/terminal/printer.h"
#include "support/temp_dir.h"

namespace qv::term {
namespace {

TEST(TerminalPrinter, ScreenTextIsUtf8LinesWithoutTrailingBlanks) {
  ScreenBuffer s(3, 10);
  s.put(0, 0, 0xC9, 7);
  s.put(0, 1, 0xCD, 7);
  s.put(1, 2, 'h', 7);
  s.put(1, 3, 0x82, 7);
  EXPECT_EQ(screen_text(s), "\xe2\x95\x94\xe2\x95\x90\n  h\xc3\xa9\n\n");
}

TEST(TerminalPrinter, CommandReceivesTheText) {
  test::TempDir dir;
  const std::string out = dir.at("printed.txt");
  EXPECT_TRUE(run_printer("cat > '" + out + "'", "line one\nline two\n"));
  EXPECT_EQ(dir.read("printed.txt"), "line one\nline two\n");
}

TEST(TerminalPrinter, FailuresAreReported) {
  EXPECT_FALSE(run_printer("exit 3", "x\n"));
  EXPECT_FALSE(run_printer("/nonexistent/printer-command", "x\n"));
  EXPECT_FALSE(run_printer("", "x\n"));
  EXPECT_FALSE(run_printer("   ", "x\n"));
  EXPECT_FALSE(run_printer("kill -9 $$", "x\n"));
}

TEST(TerminalPrinter, CommandThatStopsReadingDoesNotKillUs) {
  // 1 MB does not fit in a pipe: the write fails once the command is gone,
  // without SIGPIPE; the command's status decides.
  EXPECT_TRUE(run_printer("exec 0<&-; exit 0", std::string(1 << 20, 'x')));
  EXPECT_FALSE(run_printer("exec 0<&-; exit 1", std::string(1 << 20, 'x')));
}

}  // namespace
}  // namespace qv::term
