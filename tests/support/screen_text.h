// Reading a screen in tests: the row drawn in one attribute, the row that
// holds a text.
#pragma once

#include <cstdint>
#include <string>

#include "platform/screen_buffer.h"

namespace qv::test {

// The text of the one row drawn in attribute `attr` (trimmed; "" when no row
// or more than one holds it), and the first row whose text contains `text`
// (-1 when none).
std::string row_in_attr(const ScreenBuffer& b, uint8_t attr);
int row_with(const ScreenBuffer& b, const std::string& text);
// Whether any cell of the screen shows `text`.
bool shows(const ScreenBuffer& b, const std::string& text);

}  // namespace qv::test
