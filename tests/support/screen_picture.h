// A whole screen compared with a picture of it, for layout tests.
//
// A picture is the text of every row as the screen shows it, one line per
// row in UTF-8 (box drawing and the other glyphs as the terminal draws
// them), written as a raw string: the line break right after R"( and the one
// right before )" are not rows. A line may stop early: the rest of its row is
// blank. An attribute map has the same shape, one character per cell and
// every line the full width; the legend names the attribute of each
// character. On a mismatch the failure shows the expected and the actual
// screen side by side, the differing rows marked and their cells pointed at.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string_view>

#include "platform/screen_buffer.h"

namespace qv::test {

// The attribute of each character of an attribute map.
using AttrLegend = std::map<char, uint8_t>;

// Whether `screen` shows the text of `picture` in every cell.
::testing::AssertionResult shows_picture(const ScreenBuffer& screen, std::string_view picture);
// Whether every cell of `screen` carries the attribute `attrs` names.
::testing::AssertionResult shows_attrs(const ScreenBuffer& screen, std::string_view attrs,
                                       const AttrLegend& legend);
// Both: the text of `picture` and the attributes of `attrs`.
::testing::AssertionResult shows_picture(const ScreenBuffer& screen, std::string_view picture,
                                         std::string_view attrs, const AttrLegend& legend);

}  // namespace qv::test
