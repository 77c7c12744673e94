// How the support routines read their arguments.
//
// A routine receives its arguments by position (from 1) with their count and
// reads each in one of a few forms. Reading never fails: a missing argument
// or one of another kind reads as 0, "" or false. No routine raises an error
// or shows a message; a failure shows only in its result.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/registry.h"
#include "runtime/value.h"

namespace qv::args {

// Argument `i` (from 1), or nullptr when fewer were passed.
const Value* arg(Args a, size_t i);
// Text form: the characters of a string argument; "" otherwise.
std::string_view text(Args a, size_t i);
// First-character form: the first character's code; 0 for "" or a non-string.
uint8_t first_char(Args a, size_t i);
// Whole-number form: a number as a 16-bit whole number; any non-number is 0.
int16_t whole(Args a, size_t i);
// Long whole-number form: a signed 32-bit whole number; a date reads as its
// day number, any other non-number as 0.
int32_t long_whole(Args a, size_t i);
// Flag form: true only for logical true.
bool flag(Args a, size_t i);

// A 16-bit and a 32-bit whole number from a double, as the forms above
// read it: the fraction dropped, then the low 16 or 32 bits.
int16_t to_whole16(double v);
int32_t to_whole32(double v);

// Path form (CHDIR, MKDIR, ISDIR): leading blanks skipped, then the
// characters up to the first blank or NUL.
std::string_view path(std::string_view text);

// Results: numbers have display width 10; a routine that gives no result
// stands as .F. in an expression.
inline Value number(double n) { return Value::number(n); }
inline Value none() { return Value(false); }

}  // namespace qv::args
