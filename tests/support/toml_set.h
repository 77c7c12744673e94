// Menu sets for tests written as TOML, the way administrators write them:
// the text read by vrxset's reader and written by the set writer. A test
// that links this needs qv_vrxset.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "sets/set_reader.h"
#include "tools/vrxset/toml_reader.h"

namespace qv::test {

// Writes the set described by `toml` into the directory `dir` (made when
// missing); throws, naming the line, when the text is not a valid set.
inline void build_toml_set(const std::string& dir, std::string_view toml) {
  std::filesystem::create_directories(dir);
  const vrxset::TomlSetResult r = vrxset::read_toml_set(toml, "TEST");
  if (!r.set)
    throw std::runtime_error("set text, line " + std::to_string(r.problems.front().line) + ": " +
                             r.problems.front().message);
  write_menu_set(dir, *r.set);
}

}  // namespace qv::test
