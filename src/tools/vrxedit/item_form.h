// The item form, for adding and editing an item: Text, Help, Type (1
// command, 2 submenu, 3 text) and Password; then for a command the Argument
// prompt and the Command, for a text the Display text, Text width and Text
// lines. Enter on the Command or the Display text opens the memo editor on
// it (a command without word wrap, so that only Enter starts a new line).
//
// Layout (text area rows 5-15, columns 4-75, in a message box):
//   5        heading, centred
//   7 - 13   one field a row: label from column 4, field from column 21
//   15       the keys, or a notice
//   6 - 14   the memo window: its field's name on row 6, text rows 8-12
#pragma once

#include <optional>
#include <string>

#include "sets/records.h"
#include "store/session.h"

namespace qv::edit {

// Field widths: what the tables and the set text hold (NAME C 60, HELPMSG
// C 70, PASSWORD C 10, ARGPROMPT C 60), and the ranges of a display text's
// width and lines (DTWIDTH N 3, DTLINES N 4).
inline constexpr size_t kTextWidth = 60;
inline constexpr size_t kHelpWidth = 70;
inline constexpr size_t kPasswordWidth = 10;
inline constexpr size_t kPromptWidth = 60;
inline constexpr int kMaxTextWidth = 999;
inline constexpr int kMaxTextLines = 9999;

// Width and lines of a display text: its longest line and its line count.
struct TextSize {
  int width = 1;
  int lines = 1;
};
TextSize text_size(const std::string& text);

// Runs the form on `start` (a blank record for Add); the accepted record,
// or nullopt when it was dropped.
std::optional<ItemRecord> item_form(Session& s, const ItemRecord& start,
                                    const std::string& heading);

}  // namespace qv::edit
