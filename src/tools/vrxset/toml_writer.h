// Writing a whole set as the TOML text that read_toml_set reads back.
//
// Texts lose their trailing blanks (the tables fill fields with blanks);
// colours and settings that hold their initial values are left out, and so
// are text_width and text_lines when they are what the display text gives.
// What the schema cannot say (deleted records, items not numbered 1..n in
// key order, unknown item types, other field layouts, titles or items of
// menus it cannot place, settings of unknown names or kinds) is listed as
// comments at the top, and the result says so.
#pragma once

#include <string>
#include <vector>

#include "sets/set_reader.h"

namespace qv::vrxset {

struct DumpResult {
  std::string text;
  std::vector<std::string> left_out;  // CP437; at the top of `text` as UTF-8 comments
};

// `set_name` is the set's name, used for the file's first comment.
DumpResult dump_toml(const MenuSet& set, const std::string& set_name);

}  // namespace qv::vrxset
