// String routines: trim, cut, pad, centre and measure texts.
//
// Texts are 8-bit characters with a length; only the space (32) is a blank.
// Each routine has a typed form, used by the menu logic, and a frame form
// that reads its arguments by the rules of the calling frame.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/registry.h"
#include "runtime/value.h"

namespace qv {

std::string alltrim(std::string_view text);
// UPPER: a to z as A to Z; every other character as it is.
std::string upper(std::string_view text);
// LEFT/RIGHT: the count is an unsigned 16-bit number (-4 counts as 65,532).
std::string left(std::string_view text, uint16_t count);
std::string right(std::string_view text, uint16_t count);
// UNTRIM: cut or padded on the right to exactly `length` characters
// (negative counts as 0).
std::string untrim(std::string_view text, int32_t length, char pad = ' ');
// STRCENTER: exactly `width` characters with `text` centred; an odd surplus
// puts the extra fill on the right, a text too long keeps its middle.
std::string strcenter(std::string_view text, int width, char fill = ' ');
// ATLAST: 1-based position of the last `ch` in `text`, 0 if none.
int atlast(char ch, std::string_view text);
// AMAXSTRLEN: the longest element, strings measured up to a NUL; other
// elements count as 0.
int amaxstrlen(const ValueArray& array);

// The frame form (the others are called in their typed forms only).
Value ALLTRIM(Args a);

}  // namespace qv
