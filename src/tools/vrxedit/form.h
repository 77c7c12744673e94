// The editor's one form loop: a form of fields, each a label and a
// fixed-width field after it, edited one at a time. Enter and Down go to the
// next field, Up to the previous one, PgUp and PgDn move too; Ctrl-W
// accepts, Esc drops. A row that opens a window of its own (the memo editor
// on a command or a display text) opens it on Enter. A field whose text its
// check refuses shows the check's notice and keeps the cursor there; every
// check runs again before the form is accepted.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "store/session.h"
#include "tools/vrxedit/fields.h"

namespace qv::edit {

struct PlainField {
  std::string label;
  int row = 0;
  int col = 0;        // of the label
  int field_col = 0;  // of the field's left delimiter
  Value value;        // character, as wide as the field
  std::string picture;
  int shown = 0;        // columns shown: 0 for the picture's scroll width or the whole field
  bool secret = false;  // a star for each character, and the first key typed replaces it
  // The notice for a text the field refuses, or "" when it is fine.
  std::function<std::string(const std::string& text)> check;
  // For a row that opens a window on Enter: its text (`value` shows its
  // first line), and the window, which returns whether it changed the text.
  std::string text;
  std::function<bool(PlainField& field)> open;
};

struct FormHooks {
  // Draws what lies under the fields (box, labels, hints): at the start and
  // whenever something may have drawn over the form.
  std::function<void()> frame;
  // Called after a field was left with a text its check accepts, or a
  // window changed its text; it may change the fields, even which there
  // are (the item form's rows follow its Type). The form is drawn again.
  std::function<void(std::vector<PlainField>& fields, size_t field)> changed;
  // Shows a notice where it covers no field; the box in the middle of the
  // screen when not given.
  std::function<void(std::string_view text)> notice;
};

// Runs the form; true when it was accepted (the fields hold the texts).
bool run_form(Session& s, std::vector<PlainField>& fields, const FormHooks& hooks);

// Draws a field that is not being edited: its text between the delimiters;
// `secret` shows a star for each character instead.
void show_field(Session& s, int row, int col, const Value& value, int shown_width,
                bool secret = false);

// Checks for the usual kinds of field.
std::function<std::string(const std::string&)> number_check(int low, int high,
                                                            const std::string& what);
std::function<std::string(const std::string&)> yes_no_check(const std::string& what);
// A Y/N field's value.
bool yes(const std::string& text);

}  // namespace qv::edit
