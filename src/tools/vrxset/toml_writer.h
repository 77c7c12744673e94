// Writing a whole set as the TOML text that read_toml_set reads back.
//
// Texts lose their trailing blanks (the tables fill fields with blanks);
// colours and settings that hold their initial values are left out, and so
// are text_width and text_lines when they are what the display text gives.
// What the schema cannot say (deleted records, items not numbered 1..n in
// key order, unknown item types, other field layouts, titles or items of
// menus it cannot place, settings of unknown names or kinds) is listed as
// comments at the top, and the result says so. The text holds only what a
// build accepts: one-line texts wider than their fields are cut (the
// arguments typed last to the 100 characters that the runner offers), line
// breaks in them become blanks, and items past the 99th of a menu are left
// out, each with its note, so that a dump always builds again.
#pragma once

#include <ostream>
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

// The same text for the set in `set`'s files, read a record at a time and
// written to `out`: what follows the notes is kept in pieces of a megabyte
// until the notes are known. Returns the notes of what it left out. Throws
// qv::Failure for a memo that cannot be read, before anything is written.
std::vector<std::string> dump_toml(const SetFile& set, const std::string& set_name,
                                   std::ostream& out);

}  // namespace qv::vrxset
