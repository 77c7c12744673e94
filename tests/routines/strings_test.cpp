// String routines through the calling frame: each row is a call as the menu
// logic writes it and the exact result.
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

Value n(double v) { return Value::number(v); }
// Binds the screen width, giving STRCENTER the shape the table needs. A width of 0 falls back to
// this 80: 39 blanks, "ab", 39 blanks.
Value center(Args a) { return STRCENTER(a, 80); }

TEST(StringRoutines, Results) {
  // Edge cases differ by routine. A negative count returns the whole string from LEFT and RIGHT
  // but nothing from UNTRIM. An empty fill means blanks in UNTRIM and NUL bytes in STRCENTER. An
  // odd gap puts the extra fill on the right: 5 - 2 = 3 splits into 1 and 2. ATLAST counts from 1
  // and seeks only the first character: "xy" in "axbx" gives 4. UNTRIM does not wrap 70000 to 16
  // bits, which would leave 4464.
  const std::vector<Case> cases = {
      {"ALLTRIM('')", ALLTRIM, {""}, ""},
      {"ALLTRIM('   ')", ALLTRIM, {"   "}, ""},
      {"ALLTRIM(' a b ')", ALLTRIM, {" a b "}, "a b"},
      {"ALLTRIM(tab a)", ALLTRIM, {"\ta "}, "\ta"},
      {"ALLTRIM(.T.)", ALLTRIM, {Value(true)}, ""},
      {"LEFT('abc', 0)", LEFT, {"abc", n(0)}, ""},
      {"LEFT('abc', 5)", LEFT, {"abc", n(5)}, "abc"},
      {"LEFT('abc', -1)", LEFT, {"abc", n(-1)}, "abc"},
      {"LEFT('abcdef', 2)", LEFT, {"abcdef", n(2)}, "ab"},
      {"LEFT('', -4) (popping an empty history)", LEFT, {"", n(-4)}, ""},
      {"RIGHT('abc', 2)", RIGHT, {"abc", n(2)}, "bc"},
      {"RIGHT('abc', -4)", RIGHT, {"abc", n(-4)}, "abc"},
      {"RIGHT('abc', 0)", RIGHT, {"abc", n(0)}, ""},
      {"UNTRIM('abc', 5)", UNTRIM, {"abc", n(5)}, "abc  "},
      {"UNTRIM('abcdef', 3)", UNTRIM, {"abcdef", n(3)}, "abc"},
      {"UNTRIM('ab', 4, '*')", UNTRIM, {"ab", n(4), "*"}, "ab**"},
      {"UNTRIM('ab', 4, '')", UNTRIM, {"ab", n(4), ""}, "ab  "},
      {"UNTRIM('ab', -2)", UNTRIM, {"ab", n(-2)}, ""},
      {"UNTRIM('ab', 100000) is a long read",
       UNTRIM,
       {"ab", n(70000)},
       "ab" + std::string(69998, ' ')},
      {"STRCENTER('ab', 5, '*')", center, {"ab", n(5), "*"}, "*ab**"},
      {"STRCENTER('ab', 0)",
       center,
       {"ab", n(0)},
       std::string(39, ' ') + "ab" + std::string(39, ' ')},
      {"STRCENTER('abcdef', 3)", center, {"abcdef", n(3)}, "bcd"},
      {"STRCENTER('', 4)", center, {"", n(4)}, "    "},
      {"STRCENTER('ab', 4, '')", center, {"ab", n(4), ""}, std::string("\0ab\0", 4)},
      {"STRCENTER('ab', 5, '*', 1) keeps both defaults",
       center,
       {"ab", n(5), "*", n(1)},
       std::string(39, ' ') + "ab" + std::string(39, ' ')},
      {"ATLAST('\\', 'C:\\MENUS\\DEFAULT')", ATLAST, {"\\", "C:\\MENUS\\DEFAULT"}, n(9)},
      {"ATLAST('xy', 'axbx')", ATLAST, {"xy", "axbx"}, n(4)},
      {"ATLAST('z', 'abc')", ATLAST, {"z", "abc"}, n(0)},
      {"ATLAST('a', '')", ATLAST, {"a", ""}, n(0)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.routine(c.args), c.expected) << c.call;
  }
}

TEST(StringRoutines, AmaxstrlenSkipsNonStringsAndStopsAtNul) {
  // The empty Value is skipped rather than ending the scan; "abc" gives 3.
  auto arr = std::make_shared<ValueArray>(ValueArray{"a", "abc", Value(), "ab"});
  EXPECT_EQ(AMAXSTRLEN(std::vector<Value>{Value(arr)}), n(3));
  // The explicit length 7 keeps the bytes after the NUL in the string. It still counts as 1, so
  // "xy" wins with 2.
  auto nul = std::make_shared<ValueArray>(ValueArray{std::string("a\0bcdef", 7), "xy"});
  EXPECT_EQ(AMAXSTRLEN(std::vector<Value>{Value(nul)}), n(2));
  // An empty array and an argument that is no array both give 0.
  EXPECT_EQ(AMAXSTRLEN(std::vector<Value>{Value(std::make_shared<ValueArray>())}), n(0));
  EXPECT_EQ(AMAXSTRLEN(std::vector<Value>{Value("not an array")}), n(0));
}

TEST(StringRoutines, NumbersWrapToSixteenBits) {
  // A count of 65,538 reads as 2; a non-number reads as 0.
  EXPECT_EQ(LEFT(std::vector<Value>{"abcdef", n(65538)}), Value("ab"));
  // The string "3" is not parsed as a number, so LEFT takes 0 characters.
  EXPECT_EQ(LEFT(std::vector<Value>{"abcdef", "3"}), Value(""));
}

}  // namespace
}  // namespace qv
