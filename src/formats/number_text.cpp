// Fixed-width number text: fast paths for the common whole and short decimal
// numbers, the C library for the rest.
#include "formats/number_text.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qv {
namespace {

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxDecimals = 15;

// Rounds halves away from zero, taking a value that lies a few units of the
// last place below a half (2.675 stored as 2.67499999...) as the half it was
// written as.
double round_half_away(double scaled) {
  const double nudge = std::fabs(scaled) * 4 * DBL_EPSILON;
  return scaled < 0 ? -std::floor(-scaled + 0.5 + nudge) : std::floor(scaled + 0.5 + nudge);
}

constexpr size_t kBuffer = 400;  // room for any double with 15 decimals

// Writes the digits of `value` with `decimals` decimals into `buf` (kBuffer
// bytes) and returns their count; non-finite values give kBuffer "*".
size_t write_digits(double value, int decimals, char* buf) {
  if (decimals < 0) decimals = 0;
  if (decimals > kMaxDecimals) decimals = kMaxDecimals;
  if (!std::isfinite(value)) {
    std::memset(buf, '*', kBuffer);
    return kBuffer;  // never fits
  }
  const double scaled = round_half_away(value * kPow10[decimals]);
  if (std::fabs(scaled) >= 9e15) {
    const int n = std::snprintf(buf, kBuffer, "%.*f", decimals, value);
    return n < 0 ? 0 : static_cast<size_t>(n);
  }
  // Built from the right: digits, the point after `decimals` of them, sign.
  char tmp[40];
  size_t i = sizeof tmp;
  unsigned long long n = static_cast<unsigned long long>(std::fabs(scaled));
  int written = 0;
  do {
    if (decimals > 0 && written == decimals) tmp[--i] = '.';
    tmp[--i] = static_cast<char>('0' + n % 10);
    n /= 10;
    ++written;
  } while (n || written <= decimals);
  if (scaled < 0) tmp[--i] = '-';
  const size_t len = sizeof tmp - i;
  std::memcpy(buf, tmp + i, len);
  return len;
}

}  // namespace

std::string number_digits(double value, int decimals) {
  char buf[kBuffer];
  return std::string(buf, write_digits(value, decimals, buf));
}

bool fixed_text_fits(double value, int width, int decimals, std::string* out) {
  if (width < 1) return false;
  char buf[kBuffer];
  const size_t len = write_digits(value, decimals, buf);
  if (len > static_cast<size_t>(width)) return false;
  out->assign(static_cast<size_t>(width) - len, ' ');
  out->append(buf, len);
  return true;
}

std::string fixed_text(double value, int width, int decimals) {
  std::string out;
  append_fixed_text(out, value, width, decimals);
  return out;
}

void append_fixed_text(std::string& out, double value, int width, int decimals) {
  if (width < 1) return;
  char buf[kBuffer];
  const size_t len = write_digits(value, decimals, buf);
  if (len > static_cast<size_t>(width)) {
    out.append(static_cast<size_t>(width), '*');
    return;
  }
  out.append(static_cast<size_t>(width) - len, ' ');
  out.append(buf, len);
}

double parse_number(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  unsigned long long mantissa = 0;
  int digits = 0, fraction = 0;
  bool point = false;
  const size_t start = i;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      if (digits >= 18) break;  // too long for the exact path
      mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
      if (mantissa) ++digits;
      if (point) ++fraction;
    } else {
      break;
    }
  }
  if (digits >= 18 && i < text.size() && text[i] >= '0' && text[i] <= '9') {
    // Many digits: the C library reads them exactly.
    const std::string copy(text.substr(start));
    const double v = std::strtod(copy.c_str(), nullptr);
    return negative ? -v : v;
  }
  const double v = static_cast<double>(mantissa) / kPow10[fraction > 22 ? 22 : fraction];
  return negative ? -v : v;
}

}  // namespace qv
