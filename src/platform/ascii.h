// ASCII letter case, the same in every locale.
//
// Only the 26 letters a-z and A-Z change case; every other byte, the code
// page 437 letters above 127 included, stays as it is. Table and field
// names, drive letters, aliases and key expressions are all matched this way
// (std::toupper would follow the C locale instead). File names on the host
// match also without regard to the case of the code page's own letters
// (cp437::iequals).
#pragma once

#include <string>
#include <string_view>

namespace qv {

constexpr char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}
constexpr char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

inline std::string ascii_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

inline std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

// Equal but for the case of ASCII letters.
constexpr bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  return true;
}

}  // namespace qv
