// The editor's screens over the menu: the command box, moving an item, the
// title entry and the colour form. Each draws over the edit screen and
// returns what the administrator chose; the editor applies it.
//
//   command box   rows 8-15, columns 30-51, in a message box over the menu
//   moving        the menu's own list rows; rows 23-24 say what the keys do
//   title         row 23, the field from column 9
//   colours       rows 23-24, seven fields of three digits, each with its
//                 colour in the set text's notation beside it
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/session.h"
#include "tools/vrxedit/edit_set.h"

namespace qv::edit {

// The command box of the commands `names`: the number of the command
// picked (from 1; also by its first letter), or 0 after Esc. The screen is
// as before afterwards.
int command_box(Session& s, const std::vector<std::string>& names);

// Moves the item at `from` among the `count` items of the menu on screen
// (the item arrays hold them): the place it was put down at, or nullopt
// when it was put back with Esc.
std::optional<int> move_place(Session& s, int from, int count);

// The title entry: the new title, or nullopt when it was dropped.
std::optional<std::string> title_entry(Session& s, const std::string& title);

// The colour form, starting from `before`: `preview` is called with the
// colours after each field that changes; the accepted colours, or nullopt
// after Esc.
std::optional<MenuColours> colour_form(Session& s, const MenuColours& before,
                                       const std::function<void(const MenuColours&)>& preview);

}  // namespace qv::edit
