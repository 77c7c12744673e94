// String routines: ALLTRIM through the calling frame, the others in the
// typed forms the menu logic calls; each row a call and its exact result.
#include "routines/strings.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace qv {
namespace {

// The call text only labels a failure; routine and args decide what runs.
struct Case {
  const char* call;
  std::function<Value(Args)> routine;
  std::vector<Value> args;
  Value expected;
};

TEST(StringRoutines, Results) {
  const std::vector<Case> cases = {
      {"ALLTRIM('')", ALLTRIM, {""}, ""},
      {"ALLTRIM('   ')", ALLTRIM, {"   "}, ""},
      {"ALLTRIM(' a b ')", ALLTRIM, {" a b "}, "a b"},
      {"ALLTRIM(tab a)", ALLTRIM, {"\ta "}, "\ta"},
      {"ALLTRIM(.T.)", ALLTRIM, {Value(true)}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.routine(c.args), c.expected) << c.call;
  }
}

// The typed forms the menu logic calls: each row the call and the result.
TEST(StringRoutines, CutPadAndCentre) {
  struct Row {
    const char* call;
    std::string got, want;
  };
  const Row rows[] = {
      {"left('abc', 0)", left("abc", 0), ""},
      {"left('abc', 5)", left("abc", 5), "abc"},
      {"left('abc', 65535) (a count of -1)", left("abc", 65535), "abc"},
      {"left('abcdef', 2)", left("abcdef", 2), "ab"},
      {"left('', 65532) (popping an empty history)", left("", 65532), ""},
      {"right('abc', 2)", right("abc", 2), "bc"},
      {"right('abc', 65532)", right("abc", 65532), "abc"},
      {"right('abc', 0)", right("abc", 0), ""},
      {"untrim('abc', 5)", untrim("abc", 5), "abc  "},
      {"untrim('abcdef', 3)", untrim("abcdef", 3), "abc"},
      {"untrim('ab', 4, '*')", untrim("ab", 4, '*'), "ab**"},
      {"untrim('ab', -2)", untrim("ab", -2), ""},
      {"untrim('ab', 70000) is a long read", untrim("ab", 70000), "ab" + std::string(69998, ' ')},
      {"strcenter('ab', 5, '*')", strcenter("ab", 5, '*'), "*ab**"},
      {"strcenter('ab', 80)", strcenter("ab", 80),
       std::string(39, ' ') + "ab" + std::string(39, ' ')},
      {"strcenter('abcdef', 3)", strcenter("abcdef", 3), "bcd"},
      {"strcenter('', 4)", strcenter("", 4), "    "},
      {"strcenter('ab', 4, NUL)", strcenter("ab", 4, '\0'), std::string("\0ab\0", 4)},
      {"strcenter('ab', 0)", strcenter("ab", 0), ""},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.want) << r.call;
}

TEST(StringRoutines, AtlastCountsFromOne) {
  EXPECT_EQ(atlast('\\', "C:\\MENUS\\DEFAULT"), 9);
  EXPECT_EQ(atlast('x', "axbx"), 4);
  EXPECT_EQ(atlast('z', "abc"), 0);
  EXPECT_EQ(atlast('a', ""), 0);
}

TEST(StringRoutines, AmaxstrlenSkipsNonStringsAndStopsAtNul) {
  EXPECT_EQ(amaxstrlen(ValueArray{"a", "abc", Value(), "ab"}), 3);
  EXPECT_EQ(amaxstrlen(ValueArray{std::string("a\0bcdef", 7), "xy"}), 2);
  EXPECT_EQ(amaxstrlen(ValueArray{}), 0);
}

}  // namespace
}  // namespace qv
