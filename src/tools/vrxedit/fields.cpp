// Entry fields, the memo editor, notices and questions of the editor.
#include "tools/vrxedit/fields.h"

#include <algorithm>

#include "platform/keys.h"
#include "platform/trim.h"
#include "routines/strings.h"
#include "runtime/registry.h"
#include "screen/boxes.h"
#include "ui/memoedit.h"

namespace qv::edit {
namespace {

// A key not listed counts as kNext, so a field ended by some other key still moves on.
FieldExit exit_of(int key) {
  switch (key) {
    case key::kEnter: return FieldExit::kEnter;
    case key::kUp:
    case key::kPgUp: return FieldExit::kPrevious;
    case key::kCtrlW: return FieldExit::kAccept;
    case key::kEsc: return FieldExit::kDrop;
    default: return FieldExit::kNext;  // Down, PgDn
  }
}

// Waits up to two seconds for a key and leaves it waiting, so the key that
// ends a notice also acts.
void pass_next_key(Session& s) {
  Keyboard& kb = s.rt.keyboard;
  if (const int key = kb.inkey(2.0); key != 0) kb.push_ahead(key);
}

}  // namespace

Value field_value(std::string_view text, size_t width) {
  std::string v(text.substr(0, std::min(text.size(), width)));
  v.resize(width, ' ');
  return Value(std::move(v));
}

std::string field_text(const Value& v) { return std::string(trim_right(v.text_or_empty())); }

FieldExit read_field(Session& s, int row, int col, Value& value, const FieldLook& look) {
  Gets& gets = s.rt.gets;
  const GetSettings kept = gets.settings;
  gets.settings.escape = true;
  gets.settings.leave_at_ends = true;
  gets.settings.delimiters = true;
  s.rt.display.set_cursor(true);
  GetOptions options;
  options.masked = look.masked;
  options.stars = look.stars;
  gets.get(row, col, value, "", look.picture, options);
  const int key = gets.read({.ctrl_c_abandons = true});
  s.rt.display.set_cursor(false);
  gets.settings = kept;
  return gets.abandoned() ? FieldExit::kDrop : exit_of(key);
}

std::optional<std::string> edit_memo(Session& s, const std::string& text, int top, int left,
                                     int bottom, int right, bool wrap) {
  bool asked = false;
  ScopedProcedure callback(s.rt.registry, "EDITMEMO", [&asked, wrap](Args a) {
    // At the start (mode 3) word wrap is switched off once for a command.
    if (!a.empty() && a[0].number_or_zero() == memo::kStarting && !wrap && !asked) {
      asked = true;
      return Value::number(memo::kToggleWrap);
    }
    return Value::number(memo::kDefault);
  });
  s.rt.display.set_cursor(true);
  MemoeditRequest r;
  r.text = text;
  r.top = top;
  r.left = left;
  r.bottom = bottom;
  r.right = right;
  r.edit = true;
  r.callback = "editmemo";
  if (!wrap) r.line_length = 254;
  std::string result = memoedit(s.rt.display, s.rt.keyboard, s.rt.registry, r);
  s.rt.display.set_cursor(false);
  if (s.rt.keyboard.lastkey() != key::kCtrlW) return std::nullopt;
  return result;
}

void notice(Session& s, std::string_view text) {
  Display& scr = s.rt.display;
  const int width = static_cast<int>(std::min<size_t>(text.size(), 60));
  const int left = 40 - width / 2;
  scr.set_standard(static_cast<uint8_t>(s.pub.MMSTDCLR));
  scr.set_enhanced(static_cast<uint8_t>(s.pub.MMENHCLR));
  SUPERBOX(s, 12, left, 12, left + width - 1);
  scr.say(12, left, text.substr(0, static_cast<size_t>(width)));
  pass_next_key(s);
}

void notice_in_row(Session& s, std::string_view text, int row, int left, int right) {
  Display& scr = s.rt.display;
  const uint8_t kept = scr.standard();
  scr.set_standard(scr.enhanced());
  scr.say(row, left, strcenter(std::string(text), right - left + 1));
  scr.set_standard(kept);
  pass_next_key(s);
}

void command_rows(Session& s, std::string_view line1, std::string_view line2) {
  Display& scr = s.rt.display;
  scr.set_standard(static_cast<uint8_t>(s.pub.GSTDCOMMCL));
  CLEAR2324(s);
  scr.say(23, 2, line1.substr(0, std::min<size_t>(line1.size(), 76)));
  scr.say(24, 2, line2.substr(0, std::min<size_t>(line2.size(), 76)));
}

bool ask(Session& s, std::string_view question) {
  command_rows(s, "", "");
  s.rt.display.say(23, 2, question);
  return GETYES(s);
}

}  // namespace qv::edit
