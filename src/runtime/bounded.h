// Numbers that a routine takes as a count, a size or a screen position.
//
// A routine's argument, a callback's result or a table field can hold any
// number a double holds. Before it is used as an int it is kept within
// plus or minus 1,000,000, the fraction dropped, so that no later sum or
// cast overflows; ranges that mean something (a screen row, a tab width)
// are clamped again where they are used.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

#include "runtime/registry.h"
#include "runtime/value.h"

namespace qv {

inline constexpr double kBoundedLimit = 1.0e6;

// 0 for NaN and the infinities.
inline int bounded_int(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::clamp(v, -kBoundedLimit, kBoundedLimit));
}

// nullopt for a value that is no number, or no finite one.
inline std::optional<int> bounded_int(const Value& v) {
  if (!v.is_numeric() || !std::isfinite(v.num().value)) return std::nullopt;
  return bounded_int(v.num().value);
}

// Argument `i` (from 1) as above; nullopt also when fewer were passed.
inline std::optional<int> bounded_arg(Args a, size_t i) {
  if (i < 1 || i > a.size()) return std::nullopt;
  return bounded_int(a[i - 1]);
}

}  // namespace qv
