// Trimming: a text without the blanks at its ends.
//
// The blanks are spaces unless the caller names others (" \t" for a line a
// person typed, " \t\r" for a line of a file that may end in CR LF). The
// result is a view into the text, valid as long as it is.
#pragma once

#include <string_view>

namespace qv {

inline constexpr std::string_view kSpaces = " ";
inline constexpr std::string_view kSpacesAndTabs = " \t";
inline constexpr std::string_view kLineBlanks = " \t\r";

// `text` without the blanks at its end.
constexpr std::string_view trim_right(std::string_view text, std::string_view blanks = kSpaces) {
  const size_t last = text.find_last_not_of(blanks);
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

// `text` without the blanks at its start.
constexpr std::string_view trim_left(std::string_view text, std::string_view blanks = kSpaces) {
  const size_t first = text.find_first_not_of(blanks);
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// `text` without the blanks at either end.
constexpr std::string_view trim(std::string_view text, std::string_view blanks = kSpaces) {
  return trim_right(trim_left(text, blanks), blanks);
}

}  // namespace qv
