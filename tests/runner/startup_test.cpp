// The start-up contract: set name and start mode from the command line.
#include "runner/startup.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(StartUp, CommandLineChoosesSetAndStart) {
  struct Case {
    std::vector<std::string> words;
    std::string set;
    // Expected true when a second word is present, whatever it says, or when a lone word begins
    // with a slash or dash.
    bool top;
  };
  // A lone switch leaves the set at DEFAULT, but with two words the first is the name as typed,
  // even "/T". An empty word stays an empty name; only a missing one gives DEFAULT.
  const std::vector<Case> cases = {
      {{}, "DEFAULT", false},
      {{"/T"}, "DEFAULT", true},
      {{"-X"}, "DEFAULT", true},
      {{"/"}, "DEFAULT", true},
      {{"sales"}, "sales", false},
      {{""}, "", false},
      {{"sales", "x"}, "sales", true},
      {{"/T", "sales"}, "/T", true},
      {{"sales", "x", "y"}, "sales", true},
  };
  for (const Case& c : cases) {
    const StartMode m = choose_start(c.words);
    EXPECT_EQ(m.set_name, c.set) << c.words.size() << " words";
    EXPECT_EQ(m.top_level, c.top) << c.words.size() << " words";
  }
}

}  // namespace
}  // namespace qv
