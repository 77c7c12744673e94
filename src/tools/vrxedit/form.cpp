// The form of plain entry fields.
#include "tools/vrxedit/form.h"

#include <cstdlib>

#include "routines/strings.h"
#include "ui/gets.h"

namespace qv::edit {
namespace {

// The form is a loop over the caller's fields: read one in place, check it, let the changed hook
// react, then move, accept or drop. Because editing is in place, fields left before an Esc keep
// their new texts even though run_form returns false. The vector must hold at least one field,
// since the first is read at once. The check builders at the end return closures for
// PlainField::check, which is given the text without its padding.
int shown_width(const PlainField& f) {
  const Picture p = parse_picture(f.picture);
  const int full = static_cast<int>(f.value.chr().size());
  return p.scroll_width > 0 ? std::min(p.scroll_width, full) : full;
}

void draw_all(Session& s, const std::vector<PlainField>& fields, const FormHooks& hooks) {
  if (hooks.draw) hooks.draw();
  for (const PlainField& f : fields) {
    s.rt.display.say(f.row, f.col, f.label);
    show_field(s, f.row, f.field_col, f.value, shown_width(f));
  }
}

std::string refusal(const PlainField& f) { return f.check ? f.check(alltrim(f.value.chr())) : ""; }

}  // namespace

void show_field(Session& s, int row, int col, const Value& value, int width, bool masked) {
  Display& scr = s.rt.display;
  // The text is drawn in the unselected colour but both delimiters in the standard one, so the
  // standard colour is saved and restored in between.
  const uint8_t kept = scr.standard();
  std::string text(value.text_or_empty().substr(0, static_cast<size_t>(std::max(width, 0))));
  // Blanks of the same length replace the text before anything is written to the screen.
  if (masked) text.assign(text.size(), ' ');
  text.resize(static_cast<size_t>(std::max(width, 0)), ' ');
  const GetSettings& g = s.rt.gets.settings;
  scr.say(row, col, std::string(1, g.delimiter_left));
  scr.set_standard(scr.unselected());
  scr.say(row, col + 1, text);
  scr.set_standard(kept);
  scr.say(row, col + 1 + width, std::string(1, g.delimiter_right));
}

bool run_form(Session& s, std::vector<PlainField>& fields, const FormHooks& hooks) {
  draw_all(s, fields, hooks);
  size_t i = 0;
  for (;;) {
    PlainField& f = fields[i];
    const FieldExit exit = read_field(s, f.row, f.field_col, f.value, {f.picture});
    if (exit == FieldExit::kDrop) return false;
    // Going back skips the check, so the user is not trapped in a field with a refused text; the
    // scan before accepting still catches it.
    if (exit != FieldExit::kPrevious) {
      if (const std::string why = refusal(f); !why.empty()) {
        notice(s, why);
        draw_all(s, fields, hooks);
        continue;
      }
    }
    if (hooks.changed) {
      hooks.changed(i);
      draw_all(s, fields, hooks);
    }
    if (exit == FieldExit::kAccept) {
      // Finds the first refused field: if only the second of three is refused, bad stops at 1 and
      // the cursor goes there. Reaching the size means that all passed.
      size_t bad = 0;
      while (bad < fields.size() && refusal(fields[bad]).empty()) ++bad;
      if (bad == fields.size()) return true;
      notice(s, refusal(fields[bad]));
      draw_all(s, fields, hooks);
      i = bad;
      continue;
    }
    if (exit == FieldExit::kPrevious) {
      // The cursor stays put at either end, so Enter on the last field reads it again and does not
      // accept the form.
      if (i > 0) --i;
    } else if (i + 1 < fields.size()) {
      ++i;
    }
  }
}

std::function<std::string(const std::string&)> number_check(int low, int high,
                                                            const std::string& what) {
  return [=](const std::string& text) -> std::string {
    std::string bad =
        what + " must be a number from " + std::to_string(low) + " to " + std::to_string(high);
    // Nine digits at most keep the value within a 32-bit long, so strtol cannot overflow. Signs
    // fail the digit test below, while leading zeros pass: "007" counts as 7.
    if (text.empty() || text.size() > 9) return bad;
    for (char c : text)
      if (c < '0' || c > '9') return bad;
    const long n = std::strtol(text.c_str(), nullptr, 10);
    return n < low || n > high ? bad : "";
  };
}

std::function<std::string(const std::string&)> yes_no_check(const std::string& what) {
  return [=](const std::string& text) -> std::string {
    if (text == "Y" || text == "y" || text == "N" || text == "n") return "";
    return what + " must be Y or N";
  };
}

// Trims first, so a padded field value can be passed directly; whatever is not Y counts as no.
bool yes(const std::string& text) {
  const std::string t = alltrim(text);
  return t == "Y" || t == "y";
}

}  // namespace qv::edit
