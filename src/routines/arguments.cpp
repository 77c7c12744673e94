// The calling frame: argument reading forms.
#include "routines/arguments.h"

#include <cmath>

namespace qv::args {
namespace {

// NaN, infinities and sizes from 9.2e18 up become 0, because converting a double outside the
// int64_t range is undefined; the limit lies just below 2^63.
int64_t to_int64(double v) {
  if (!std::isfinite(v)) return 0;
  v = std::trunc(v);
  if (v >= 9.2e18 || v <= -9.2e18) return 0;
  return static_cast<int64_t>(v);
}

}  // namespace

const Value* arg(Args a, size_t i) { return (i >= 1 && i <= a.size()) ? &a[i - 1] : nullptr; }

std::string_view text(Args a, size_t i) {
  const Value* v = arg(a, i);
  return v ? v->text_or_empty() : std::string_view{};
}

uint8_t first_char(Args a, size_t i) {
  std::string_view t = text(a, i);
  return t.empty() ? 0 : static_cast<uint8_t>(t[0]);
}

// The unsigned steps keep the low 16 bits: 70000 gives 4464, 65535 gives -1, and -1.9 is first cut
// to -1.
int16_t to_whole16(double v) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(to_int64(v))));
}

int32_t to_whole32(double v) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(to_int64(v))));
}

int16_t whole(Args a, size_t i) {
  const Value* v = arg(a, i);
  return (v && v->is_numeric()) ? to_whole16(v->num().value) : int16_t{0};
}

int32_t long_whole(Args a, size_t i) {
  const Value* v = arg(a, i);
  if (!v) return 0;
  if (v->is_numeric()) return to_whole32(v->num().value);
  if (v->is_date()) return v->date().day;
  return 0;
}

bool flag(Args a, size_t i) {
  const Value* v = arg(a, i);
  return v && v->is_true();
}

// The result is a view into `t`, so it must not outlive those characters. "  AB C" gives "AB"; a
// text of blanks gives an empty view.
std::string_view path(std::string_view t) {
  size_t b = 0;
  while (b < t.size() && t[b] == ' ') ++b;
  size_t e = b;
  while (e < t.size() && t[e] != ' ' && t[e] != '\0') ++e;
  return t.substr(b, e - b);
}

}  // namespace qv::args
