// Numbers as text in a fixed width: how table fields, index keys and STR()
// write them, and how a numeric field's text is read back.
//
// A number is rounded to its decimals (halves away from zero), written with a
// leading minus when negative, and right-aligned with blanks. When it needs
// more characters than the width, every character is "*".
#pragma once

#include <string>
#include <string_view>

namespace qv {

// The digits of `value` with `decimals` decimals, no padding: "-12.50".
std::string number_digits(double value, int decimals);

// `value` right-aligned in `width` characters, or `width` "*" when it does
// not fit. A width below 1 gives "".
std::string fixed_text(double value, int width, int decimals);

// Appends fixed_text(value, width, decimals) to `out`.
void append_fixed_text(std::string& out, double value, int width, int decimals);

// Like fixed_text, but false (and `out` untouched) when it does not fit.
bool fixed_text_fits(double value, int width, int decimals, std::string* out);

// The value of a number written as text: leading blanks, an optional sign,
// digits, an optional point and decimals; reading stops at the first other
// character. Text without digits is 0.
double parse_number(std::string_view text);

}  // namespace qv
