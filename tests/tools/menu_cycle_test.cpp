// The driver's cycle with a stand-in runner: run the command it leaves,
// start it again with the set name alone, stop after the farewell.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>

#include "support/temp_dir.h"

namespace {

int run_menu(const qv::test::TempDir& tmp, const std::string& args) {
  const std::string cmd = "cd '" + tmp.at("start") + "' && QUORVANE_VRX='" + tmp.at("fake-vrx") +
                          "' '" QV_MENU_BINARY "' " + args + " > '" + tmp.at("out.txt") + "' 2>&1";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MenuCycle, RunsCommandsUntilTheFarewell) {
  qv::test::TempDir tmp;
  tmp.mkdir("start");
  // The stand-in runner logs its words; its first start hands off a command
  // with arguments, its second the farewell.
  tmp.write("fake-vrx",
            "#!/bin/sh\n"
            "echo \"vrx $*\" >> ../log\n"
            "if [ ! -f ../second ]; then\n"
            "  touch ../second\n"
            "  printf 'choice2 hello world\\032' > choice1.bat\n"
            "  printf 'echo got %%2 >> ../log\\r\\n\\032' > choice2.bat\n"
            "else\n"
            "  printf 'echo off\\r\\ncls\\r\\necho Type MENU SALES to redisplay the menus...\\r\\ncd \\\\\\r\\n\\032'"
            " > choice1.bat\n"
            "fi\n");
  ::chmod(tmp.at("fake-vrx").c_str(), 0755);
  EXPECT_EQ(run_menu(tmp, "sales x"), 0);
  EXPECT_EQ(tmp.read("log"), "vrx sales x\ngot world\nvrx sales\n");
  EXPECT_NE(tmp.read("out.txt").find("Type MENU SALES to redisplay the menus..."), std::string::npos);
}

TEST(MenuCycle, ARunnerThatLeavesNothingStopsTheDriver) {
  qv::test::TempDir tmp;
  tmp.mkdir("start");
  tmp.write("fake-vrx", "#!/bin/sh\nexit 0\n");
  ::chmod(tmp.at("fake-vrx").c_str(), 0755);
  EXPECT_EQ(run_menu(tmp, ""), 1);
  EXPECT_NE(tmp.read("out.txt").find("left no"), std::string::npos);
}

}  // namespace
