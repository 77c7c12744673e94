// String routines.
#include "routines/strings.h"

#include "platform/ascii.h"
#include "platform/trim.h"
#include "routines/arguments.h"

namespace qv {

std::string alltrim(std::string_view t) { return std::string(trim(t)); }

std::string upper(std::string_view t) { return ascii_upper(t); }

std::string left(std::string_view t, uint16_t count) { return std::string(t.substr(0, count)); }

std::string right(std::string_view t, uint16_t count) {
  // Must precede the subtraction below, which would wrap around for a count above the size.
  if (count >= t.size()) return std::string(t);
  return std::string(t.substr(t.size() - count));
}

std::string untrim(std::string_view t, int32_t length, char pad) {
  if (length <= 0) return {};
  const size_t n = static_cast<size_t>(length);
  // The cut handles long texts and the resize short ones: "abc" with length 5 gains two pads, with
  // length 2 it becomes "ab".
  std::string out(t.substr(0, n));
  out.resize(n, pad);
  return out;
}

std::string strcenter(std::string_view t, int width, char fill) {
  if (width <= 0) return {};
  const size_t w = static_cast<size_t>(width);
  if (t.size() == w) return std::string(t);
  if (t.size() < w) {
    std::string out(w, fill);
    // Halving rounds down: 3 characters in width 10 start at offset 3, leaving 4 fills on the
    // right. The cut below rounds alike: 7 characters in width 4 lose one in front and two behind.
    out.replace((w - t.size()) / 2, t.size(), t);
    return out;
  }
  return std::string(t.substr((t.size() - w) / 2, w));
}

int atlast(char ch, std::string_view t) {
  // `i` is the 1-based position, one above the index, so the unsigned counter can stop at 0.
  for (size_t i = t.size(); i > 0; --i)
    if (t[i - 1] == ch) return static_cast<int>(i);
  return 0;
}

int amaxstrlen(const ValueArray& array) {
  size_t best = 0;
  for (const Value& v : array) {
    if (!v.is_char()) continue;
    const std::string& s = v.chr();
    // Without a NUL, find gives npos, the largest size_t, and the minimum picks the full size.
    best = std::max(best, std::min(s.size(), s.find('\0')));
  }
  return static_cast<int>(best);
}

Value ALLTRIM(Args a) { return Value(alltrim(args::text(a, 1))); }

}  // namespace qv
