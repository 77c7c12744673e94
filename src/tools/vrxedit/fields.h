// The pieces the editor's forms are made of: one entry field read on its
// own, the memo editor on a text, one-line notices and yes/no questions.
//
// A form moves between its fields itself: Enter and Down go to the next
// field, Up to the previous one, PgUp and PgDn move too and never accept;
// Ctrl-W accepts the form, Esc and the terminal's Ctrl-C drop it (the PgDn
// key, which the PC gave the same code, only moves). In every field and in
// the memo editor "/" is a typed character.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/session.h"

namespace qv::edit {

enum class FieldExit { kEnter, kNext, kPrevious, kAccept, kDrop };

struct FieldLook {
  std::string_view picture;  // e.g. "@S40"
  bool masked = false;       // what is typed never reaches the screen
  bool stars = false;        // with masked: a star stands for each character
};

// Places the entry field for `value` (a character value, as wide as the
// field) at (row, col) and reads it; `value` holds what was typed unless
// the field was dropped.
FieldExit read_field(Session& s, int row, int col, Value& value, const FieldLook& look = {});

// The memo editor on `text` in the window (top, left)-(bottom, right):
// the changed text after Ctrl-W, nullopt after Esc. Without `wrap` only
// Enter starts a new line.
std::optional<std::string> edit_memo(Session& s, const std::string& text, int top, int left,
                                     int bottom, int right, bool wrap);

// A one-line notice in a small box at row 12, as the runner shows
// "Incorrect password", over the menu (never over a field). It stays until
// a key is typed or for two seconds; the key is not consumed but acts.
void notice(Session& s, std::string_view text);
// A notice in one row of a form that holds no field: `text` centred in
// columns `left` to `right`, in the enhanced colour, until a key or for two
// seconds; the key acts.
void notice_in_row(Session& s, std::string_view text, int row, int left, int right);

// A question on row 23 of the edit screen, answered by GETYES.
bool ask(Session& s, std::string_view question);

// The rows 23 and 24 of the edit screen cleared, with `line1` and `line2`.
void command_rows(Session& s, std::string_view line1, std::string_view line2);

// A value padded with blanks or cut to `width` characters, for a field.
Value field_value(std::string_view text, size_t width);
// A field's text without the blanks on its right.
std::string field_text(const Value& v);

}  // namespace qv::edit
