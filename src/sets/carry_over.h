// What runners write into a published set while it is live (an item's
// remembered arguments, LASTARGS, and the user's place in settings.dat, in
// ordinary mode), carried from the live version into a new one so that a
// publish never takes back what a user typed meanwhile.
#pragma once

#include <string>

namespace qv {

// Copies into the version being written at `new_dir`:
//  - each item's LASTARGS from the live item of the same menu and item
//    number in `live_dir` (vrx.dbf; items the live version lacks keep theirs);
//  - the user's place (XCURRMENU, XCURRITEM, XMENUHIST, XITEMHIST) from the
//    live settings.dat, or the live settings.dat whole when the new version
//    brings none.
// A live file that cannot be read is skipped: nothing is carried from it.
// std::runtime_error when a file of the new version cannot be written.
void carry_runner_writes(const std::string& live_dir, const std::string& new_dir);

// Whether the two version directories hold the same files with the same
// bytes (the markers aside, and a table's date of last change aside).
bool same_version(const std::string& a_dir, const std::string& b_dir);

}  // namespace qv
