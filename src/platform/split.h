// Cutting a text into the pieces between separators.
//
// Every separator ends a piece, so n separators make n + 1 pieces: "a;;b"
// gives "a", "", "b"; "a;" gives "a", ""; "" gives one empty piece. Callers
// that have no use for empty pieces skip them. The pieces are views into the
// text, valid as long as it is.
#pragma once

#include <string_view>
#include <vector>

namespace qv {

// The pieces of `text` between any of the characters of `separators`.
inline std::vector<std::string_view> split(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> pieces;
  size_t at = 0;
  for (;;) {
    const size_t end = text.find_first_of(separators, at);
    if (end == std::string_view::npos) {
      pieces.push_back(text.substr(at));
      return pieces;
    }
    pieces.push_back(text.substr(at, end - at));
    at = end + 1;
  }
}

}  // namespace qv
