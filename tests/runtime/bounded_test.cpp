// Numbers taken as counts and positions: kept in range, never undefined.
#include "runtime/bounded.h"

#include <gtest/gtest.h>

#include <limits>

namespace qv {
namespace {

// Feeds doubles and argument lists to bounded_int and bounded_arg, above all the values whose
// plain conversion to int is undefined in C++.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Bounded, NumbersAreCutToWholeNumbersWithinAMillion) {
  struct Case {
    double in;
    int out;
  };
  // Fractions are cut towards zero, so -2.9 gives -2. Finite numbers too large stop at the limit,
  // but infinities give 0, as NaN does.
  const Case cases[] = {
      {0, 0},           {2.9, 2},           {-2.9, -2}, {1e6, 1000000}, {-1e6, -1000000},
      {1e300, 1000000}, {-1e300, -1000000}, {kInf, 0},  {-kInf, 0},     {kNaN, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(bounded_int(c.in), c.out) << c.in;
}

TEST(Bounded, AnArgumentThatIsNoFiniteNumberIsAbsent) {
  const Value args[] = {Value::number(12.5), Value("12"), Value::number(kNaN), Value(true),
                        Value::number(-kInf)};
  EXPECT_EQ(bounded_arg(args, 1), 12);
  // Text "12" at position 2 is not converted to a number.
  for (size_t i : {size_t{2}, size_t{3}, size_t{4}, size_t{5}})
    EXPECT_EQ(bounded_arg(args, i), std::nullopt) << i;
  EXPECT_EQ(bounded_arg(args, 0), std::nullopt);  // positions count from 1
  EXPECT_EQ(bounded_arg(args, 6), std::nullopt);  // fewer were passed
}

}  // namespace
}  // namespace qv
