// The batch interpreter of the driver: the runner's four kinds of hand-off
// run as they should, and typed arguments stay data.
#include "tools/menu/batch.h"

#include <gtest/gtest.h>

#include "runner/handoff.h"
#include "support/temp_dir.h"

namespace qv::batch {
namespace {

// Checks the batch interpreter at two levels: the helpers that split, expand and recognise text
// are called directly, and whole batches run against a Recorder. Its callbacks note the printed
// text and each command with its directory, and execute nothing. Every command reports status 0,
// and a request for another batch is answered with choice2 whatever the name. The callbacks hold a
// pointer to the Recorder, so it must stay in place while the Host is used.
struct Recorder {
  std::string printed;
  std::vector<std::pair<std::string, std::string>> commands;  // command, directory
  std::string choice2;
  Host host() {
    Host h;
    h.print = [this](std::string_view s) { printed += s; };
    h.shell = [this](const std::string& c, const std::string& d) {
      commands.emplace_back(c, d);
      return 0;
    };
    h.read_batch = [this](std::string_view) -> std::optional<std::string> { return choice2; };
    return h;
  }
};

TEST(Batch, LinesEndAtCrLfOrLfAndTheBatchAtByte26) {
  // The literal is split because a hex escape takes in all hex digits that follow, and the d would
  // become part of it. The c counts as a line though no line break ends it.
  EXPECT_EQ(lines_of("a\r\nb\nc\x1a"
                     "d\r\n"),
            (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(lines_of("\x1a").empty());
  EXPECT_EQ(lines_of("choice2 x"), (std::vector<std::string>{"choice2 x"}));
}

TEST(Batch, ParametersSplitLikeTheirDosCounterparts) {
  EXPECT_EQ(parameters_of("  D: /q,x;y=z\tw "),
            (std::vector<std::string>{"D:", "/q", "x", "y", "z", "w"}));
  // Ten words give nine parameters, as many as %1 to %9 can name.
  EXPECT_EQ(parameters_of("1 2 3 4 5 6 7 8 9 10").size(), 9u);
  EXPECT_TRUE(parameters_of("   ").empty());
}

TEST(Batch, ParametersReachTheShellAsQuotedWords) {
  // A parameter that was not given becomes an empty quoted word, so %9 still holds its place in
  // the command.
  EXPECT_EQ(expand("ls %1 %2 %9", {"D:", "a b"}), "ls 'D:' 'a b' ''");
  // Inside single quotes a shell cannot escape a quote, so the word is closed, an escaped quote
  // added and the word opened again. The doubled percent sign becomes one.
  EXPECT_EQ(expand("echo 100%% %1", {"it's"}), "echo 100% 'it'\\''s'");
  EXPECT_EQ(expand("cat %1", {"x;rm -rf ~"}), "cat 'x;rm -rf ~'");
  EXPECT_EQ(expand("cat %1", {"$(id)`id`"}), "cat '$(id)`id`'");
  EXPECT_EQ(expand("50%", {}), "50%");
}

TEST(Batch, FarewellsAreRecognisedAndCommandsAreNot) {
  EXPECT_TRUE(is_farewell(leave_batch("DEFAULT") + "\x1a"));
  EXPECT_TRUE(is_farewell(leave_batch("SALES") + "\x1a"));
  EXPECT_TRUE(is_farewell(no_set_batch("sales") + "\x1a"));
  EXPECT_FALSE(is_farewell("echo off\r\ncls\r\necho hi\r\ncd \\\r\n\x1a"));
  EXPECT_FALSE(is_farewell(args_batch("x") + "\x1a"));
  EXPECT_FALSE(is_farewell("\x1a"));
}

TEST(Batch, TheFarewellPrintsItsMessage) {
  Recorder r;
  Host h = r.host();
  run(h, leave_batch("SALES") + "\x1a");
  // The two escape sequences move the cursor home and clear the screen.
  EXPECT_EQ(r.printed, "\x1b[H\x1b[2JType MENU SALES to redisplay the menus...\n");
  EXPECT_TRUE(r.commands.empty());
}

TEST(Batch, PauseWaitsForAKeyAfterItsPrompt) {
  Recorder r;
  Host h = r.host();
  int keys = 0;
  h.wait_key = [&] {
    ++keys;
    // The key goes into the same text as the output, which shows that the wait falls between the
    // prompt and its line break.
    r.printed += "<key>";
  };
  run(h, "date\r\npause\r\nPAUSE\r\n\x1a");
  EXPECT_EQ(keys, 2);
  EXPECT_EQ(r.printed,
            "Press any key to continue . . .<key>\nPress any key to continue . . .<key>\n");
  ASSERT_EQ(r.commands.size(), 1u);  // only date reached the shell
}

TEST(Batch, CommandsRunInTheCurrentDirectoryAndChoice2GetsTheArguments) {
  test::TempDir tmp;
  tmp.mkdir("c/work");
  tmp.mkdir("d");
  DosFs fs({{'C', tmp.at("c")}, {'D', tmp.at("d")}}, tmp.at("c"));
  Recorder r;
  r.choice2 = "@echo off\r\nrem copy the file\r\ncd work\r\ncp %1 %2\r\n\x1a";
  Host h = r.host();
  h.fs = &fs;
  // The directory follows the batch: date runs on D, then C is current again, and the cd inside
  // choice2 leads to c/work before cp runs. The extra blanks around the arguments vanish in the
  // split.
  run(h, "D:\r\ndate\r\nC:\r\n" + args_batch("  a.txt  b.txt ") + "\x1a");
  ASSERT_EQ(r.commands.size(), 2u);
  EXPECT_EQ(r.commands[0], std::make_pair(std::string("date"), tmp.at("d")));
  EXPECT_EQ(r.commands[1], std::make_pair(std::string("cp 'a.txt' 'b.txt'"), tmp.at("c/work")));
  // Neither echo off nor the rem line prints anything.
  EXPECT_EQ(r.printed, "");
}

TEST(Batch, AnEmptyCommandRunsNothing) {
  Recorder r;
  Host h = r.host();
  EXPECT_EQ(run(h, "\x1a"), 0);
  EXPECT_TRUE(r.commands.empty());
}

}  // namespace
}  // namespace qv::batch
