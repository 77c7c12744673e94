// VRX_RUN on sets that cannot be opened: the no-set batch, in the start
// directory, and nothing else written.
#include "runner/vrx_run.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "runner/handoff.h"
#include "sets/set_builder.h"
#include "support/session.h"

namespace qv {
namespace {

std::string batch_for(const std::string& shown) { return no_set_batch(shown) + "\x1a"; }

TEST(VrxRunNoSet, WritesTheNoSetBatchNamingTheSetInUpperCase) {
  struct Case {
    std::vector<std::string> words;
    std::string shown;
  };
  // The first word alone names the set, so "x" and "y" after "sales" change nothing and "/T" is
  // itself taken as a name. Only the letters a to z are raised: byte 0x81 comes through as it was.
  const std::vector<Case> cases = {
      {{}, "DEFAULT"},
      {{"sales"}, "SALES"},
      {{"/T", "sales"}, "/T"},
      {{"sales", "x", "y"}, "SALES"},
      {{"my set"}, "MY SET"},
      {{"..\\..\\x"}, "..\\..\\X"},
      {{"D:\\SALES"}, "D:\\SALES"},
      {{"f\x81r"}, "F\x81R"},
      {{std::string(5000, 'a')}, std::string(5000, 'A')},
  };
  for (const Case& c : cases) {
    test::SessionFixture f("start");
    const auto status = f.run_to_end([&] { VRX_RUN(*f.session, c.words, {}); });
    EXPECT_EQ(status, 0) << c.shown;
    EXPECT_EQ(f.tmp.read("start/choice1.bat"), batch_for(c.shown)) << c.shown;
    EXPECT_TRUE(f.rt->display.cursor_on());
  }
}

TEST(VrxRunNoSet, AMissingTableFileStillLeavesTheBatchInTheStartDirectory) {
  for (const char* missing : {"vrx.dbf", "vrxtitle.dbf"}) {
    test::SessionFixture f("start");
    f.tmp.mkdir("start/sales");
    build_menu_set(f.tmp.at("start/sales"), MenuSetDescription{});
    std::filesystem::remove(f.tmp.at(std::string("start/sales/") + missing));
    f.tmp.write("start/choice1.bat", "del *.*\x1a");  // an earlier run's command
    const auto status = f.run_to_end([&] { VRX_RUN(*f.session, {"sales"}, {}); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(f.tmp.read("start/choice1.bat"), batch_for("SALES")) << missing;
    // The directory start/sales does exist here, so a batch written relative to the set rather
    // than to the start directory would turn up in it.
    EXPECT_FALSE(f.tmp.exists("start/sales/choice1.bat"));
    EXPECT_FALSE(f.tmp.exists("start/sales/settings.dat"));
  }
}

}  // namespace
}  // namespace qv
