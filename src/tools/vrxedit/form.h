// A form of plain entry fields: each a label and a fixed-width field after
// it, edited one at a time. Enter and Down go to the next field, Up to the
// previous one, PgUp and PgDn move too; Ctrl-W accepts, Esc drops. A field
// whose text its check refuses shows the check's notice and keeps the
// cursor there; every check runs again before the form is accepted.
#pragma once

#include <functional>
#include <string>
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
  // The notice for a text the field refuses, or "" when it is fine.
  std::function<std::string(const std::string& text)> check;
};

struct FormHooks {
  // Draws what lies under the fields (box, labels, hints); called at the
  // start and after every notice.
  std::function<void()> draw;
  // Called after a field was left with a text its check accepts; the form
  // is drawn again afterwards.
  std::function<void(size_t field)> changed;
};

// Runs the form; true when it was accepted (the fields hold the texts).
bool run_form(Session& s, std::vector<PlainField>& fields, const FormHooks& hooks);

// Draws a field that is not being edited: its text between the delimiters.
void show_field(Session& s, int row, int col, const Value& value, int shown_width,
                bool masked = false);

// Checks for the usual kinds of field.
std::function<std::string(const std::string&)> number_check(int low, int high,
                                                            const std::string& what);
std::function<std::string(const std::string&)> yes_no_check(const std::string& what);
// A Y/N field's value.
bool yes(const std::string& text);

}  // namespace qv::edit
