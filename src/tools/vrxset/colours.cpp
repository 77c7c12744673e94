// Colour strings and attributes.
#include "tools/vrxset/colours.h"

#include "platform/ascii.h"

namespace qv::vrxset {
namespace {

// Translates between colour strings and attribute bytes, where each half holds three colour bits
// and a brightness bit. The table is indexed by those bits, blue 1, green 2 and red 4, and
// colour_of builds the same bits from letters, so the two directions agree.
constexpr const char* kNames[8] = {"N", "B", "G", "BG", "R", "RB", "GR", "W"};

// One half of a colour string: the letters and the mark that may follow
// them. nullopt when it is not one of the eight colours.
std::optional<int> colour_of(std::string_view s, char mark, bool* marked) {
  *marked = !s.empty() && s.back() == mark;
  // The mark goes first, so a half that is only a mark ends up empty and is refused.
  if (*marked) s.remove_suffix(1);
  if (s.empty()) return std::nullopt;
  bool n = false, w = false;
  int rgb = 0;
  for (char c : s) {
    switch (ascii_upper(c)) {
      case 'N':
        if (n) return std::nullopt;
        n = true;
        break;
      case 'W':
        if (w) return std::nullopt;
        w = true;
        break;
      case 'B':
        // A repeated letter is refused, so "BB" is no colour.
        if (rgb & 1) return std::nullopt;
        rgb |= 1;
        break;
      case 'G':
        if (rgb & 2) return std::nullopt;
        rgb |= 2;
        break;
      case 'R':
        if (rgb & 4) return std::nullopt;
        rgb |= 4;
        break;
      default: return std::nullopt;
    }
  }
  // N and W are whole colours and stand alone: "NB" is refused.
  if ((n || w) && (s.size() != 1)) return std::nullopt;
  return w ? 7 : rgb;
}

}  // namespace

std::optional<int> parse_colour(std::string_view text) {
  const size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  bool bright = false, bright_back = false;
  const auto fg = colour_of(text.substr(0, slash), '+', &bright);
  const auto bg = colour_of(text.substr(slash + 1), '*', &bright_back);
  if (!fg || !bg) return std::nullopt;
  // "GR+/BG*" gives (3 + 8) * 16 + 6 + 8 = 190. A second slash would fall into the background half
  // and be refused there.
  return (*bg + (bright_back ? 8 : 0)) * 16 + *fg + (bright ? 8 : 0);
}

// For 190 the low four bits are 14, "GR+", and the high four are 11, "BG*".
std::string colour_name(int attribute) {
  const int fg = attribute & 0x0F, bg = (attribute >> 4) & 0x0F;
  std::string s = kNames[fg & 7];
  if (fg & 8) s += '+';
  s += '/';
  s += kNames[bg & 7];
  if (bg & 8) s += '*';
  return s;
}

}  // namespace qv::vrxset
