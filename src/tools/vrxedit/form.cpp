// The editor's form loop.
#include "tools/vrxedit/form.h"

#include <algorithm>
#include <cstdlib>

#include "platform/keys.h"
#include "routines/strings.h"
#include "ui/gets.h"

namespace qv::edit {
namespace {

int shown_width(const PlainField& f) {
  if (f.shown > 0) return f.shown;
  const Picture p = parse_picture(f.picture);
  const int full = static_cast<int>(f.value.chr().size());
  return p.scroll_width > 0 ? std::min(p.scroll_width, full) : full;
}

void draw_fields(Session& s, const std::vector<PlainField>& fields) {
  for (const PlainField& f : fields) {
    s.rt.display.say(f.row, f.col, f.label);
    show_field(s, f.row, f.field_col, f.value, shown_width(f), f.secret);
  }
}

std::string refusal(const PlainField& f) { return f.check ? f.check(alltrim(f.value.chr())) : ""; }

// A row that opens a window: shown highlighted; Enter opens it, the other
// keys move or end the form.
FieldExit read_opening_row(Session& s, const PlainField& f) {
  Display& scr = s.rt.display;
  scr.setattr(f.row, f.field_col + 1, f.row, f.field_col + shown_width(f), scr.enhanced());
  for (;;) {
    const int key = s.rt.keyboard.read(KeyWait{true, ""});
    if (s.rt.keyboard.last_was_ctrl_c()) return FieldExit::kDrop;
    switch (key) {
      case key::kEnter: return FieldExit::kEnter;
      case key::kDown:
      case key::kPgDn: return FieldExit::kNext;
      case key::kUp:
      case key::kPgUp: return FieldExit::kPrevious;
      case key::kCtrlW: return FieldExit::kAccept;
      case key::kEsc: return FieldExit::kDrop;
      default: break;
    }
  }
}

FieldExit read_one(Session& s, PlainField& f) {
  if (f.open) return read_opening_row(s, f);
  const std::string picture = f.secret ? "@K" : f.picture;
  return read_field(s, f.row, f.field_col, f.value, {picture, f.secret, f.secret});
}

}  // namespace

void show_field(Session& s, int row, int col, const Value& value, int width, bool secret) {
  Display& scr = s.rt.display;
  const uint8_t kept = scr.standard();
  const size_t w = static_cast<size_t>(std::max(width, 0));
  std::string text(value.text_or_empty().substr(0, w));
  if (secret) {
    const size_t used = text.find_last_not_of(' ') + 1;  // 0 for a blank field
    text.assign(used, '*');
  }
  text.resize(w, ' ');
  const GetSettings& g = s.rt.gets.settings;
  scr.say(row, col, std::string(1, g.delimiter_left));
  scr.set_standard(scr.unselected());
  scr.say(row, col + 1, text);
  scr.set_standard(kept);
  scr.say(row, col + 1 + width, std::string(1, g.delimiter_right));
}

bool run_form(Session& s, std::vector<PlainField>& fields, const FormHooks& hooks) {
  auto redraw = [&] {
    if (hooks.frame) hooks.frame();
    draw_fields(s, fields);
  };
  auto say = [&](const std::string& text) {
    if (hooks.notice)
      hooks.notice(text);
    else
      notice(s, text);
    redraw();
  };
  redraw();
  size_t i = 0;
  while (!fields.empty()) {
    i = std::min(i, fields.size() - 1);
    PlainField& f = fields[i];
    const FieldExit exit = read_one(s, f);
    if (exit == FieldExit::kDrop) return false;
    if (f.open && exit == FieldExit::kEnter) {
      if (f.open(f) && hooks.changed) hooks.changed(fields, i);
      redraw();
      continue;
    }
    if (exit != FieldExit::kPrevious) {
      if (const std::string why = refusal(f); !why.empty()) {
        say(why);
        continue;
      }
    }
    if (hooks.changed) {
      hooks.changed(fields, i);
      redraw();
    }
    if (exit == FieldExit::kAccept) {
      size_t bad = 0;
      while (bad < fields.size() && refusal(fields[bad]).empty()) ++bad;
      if (bad == fields.size()) return true;
      say(refusal(fields[bad]));
      i = bad;
      continue;
    }
    if (exit == FieldExit::kPrevious) {
      if (i > 0) --i;
    } else if (i + 1 < fields.size()) {
      ++i;
    }
  }
  return false;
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
