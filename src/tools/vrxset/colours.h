// Colour attributes as the classic colour strings: "FG/BG" with the letters
// N black, B blue, G green, BG cyan, R red, RB magenta, GR brown, W white;
// "+" after the foreground makes it bright, "*" after the background makes
// the background bright (the blink bit, shown as a bright background).
// Examples: "W+/B" is 31, "GR+/N" is 14, "N/W*" is 240.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv::vrxset {

// The attribute (0-255) a colour string names; nullopt when it names none.
// Letters may stand in any order and either case ("GB" is cyan too).
std::optional<int> parse_colour(std::string_view text);

// The colour string of an attribute 0-255, in the letters above.
std::string colour_name(int attribute);

}  // namespace qv::vrxset
