// The start-up contract: which menu set to open and where to start, from
// the words of the command line.
//
//   words                           set name             start
//   none                            "DEFAULT"            resume
//   one, beginning with "/" or "-"  "DEFAULT"            top
//   one, any other                  the word             resume
//   two                             the first word       top
//   three or more                   the first word       top
//
// Only the presence of a second word counts, never its text. More than two
// words start like two: the driver passes on what a user typed after MENU,
// and a top start at the named set is what such a user asked for most.
#pragma once

#include <string>
#include <vector>

namespace qv {

struct StartMode {
  std::string set_name;
  bool top_level = false;  // true: top menu, empty history; false: resume
};

StartMode choose_start(const std::vector<std::string>& words);

}  // namespace qv
