// The command box, moving an item, the title entry and the colour form.
#include "tools/vrxedit/menu_forms.h"

#include <algorithm>
#include <cstdlib>

#include "platform/ascii.h"
#include "platform/keys.h"
#include "routines/strings.h"
#include "screen/boxes.h"
#include "screen/menu_window.h"
#include "tools/vrxedit/fields.h"
#include "tools/vrxedit/form.h"
#include "tools/vrxedit/item_form.h"
#include "tools/vrxset/colours.h"
#include "ui/achoice.h"

namespace qv::edit {
namespace {

// Runs the small screens that lie over the edited menu and hands back plain values: a command
// number, a place, a title or a set of colours. The command box leaves the key loop to achoice and
// joins in through a callback, moving an item reads the keyboard itself, and the title and the
// colours go through the shared field and form code. The menu's item arrays are only read here, so
// a dropped change needs no undoing in them.
constexpr int kBoxTop = 8, kBoxLeft = 30, kBoxRight = 51;

// The picker's callback in the command box: Enter picks, Esc leaves, a
// command's first letter picks that command.
AchoiceReply command_key(Session& s, const std::vector<std::string>& names, int& by_letter) {
  const int key = s.rt.keyboard.lastkey();
  if (key == key::kEnter) return AchoiceReply::kSelect;
  if (key == key::kEsc) return AchoiceReply::kAbort;
  if (key <= 0 || key >= 256) return AchoiceReply::kContinue;
  const char want = ascii_upper(static_cast<char>(key));
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i][0] == want) {
      by_letter = static_cast<int>(i) + 1;
      return AchoiceReply::kAbort;
    }
  return AchoiceReply::kContinue;
}

// Paints the list as it would stand with the item at `pos`. `order` holds item numbers from 1 in
// their trial order, and `pos` counts from 1 too, while rows and slots count from 0.
void draw_moving(Session& s, const std::vector<int>& order, int pos) {
  Display& scr = s.rt.display;
  const Publics& p = s.pub;
  const MenuWindow w = menu_window_geometry(p, kEditMode);
  const int rows = w.list_bottom() - (w.top + 5) + 1;
  const int n = static_cast<int>(order.size());
  // Scrolls just far enough to keep the moving item in view: with 10 rows, 25 items and pos 12,
  // first is 2 and the item is on the last row. The inner max keeps the upper bound from falling
  // below 0 for a short list, as std::clamp needs.
  const int first = std::clamp(pos - rows, 0, std::max(n - rows, 0));
  const auto width = static_cast<size_t>(std::max(w.right - w.left - 9, 0));
  auto prompt = [&p, &order](int place) {
    const size_t slot = static_cast<size_t>(order[static_cast<size_t>(place)] - 1);
    return std::string(p.MENUARRAY[slot].text_or_empty());
  };
  for (int r = 0; r < rows && first + r < n; ++r) {
    std::string text = prompt(first + r);
    // Padding or cutting to one width makes each row overwrite the longer prompt that stood there
    // before the last move.
    text.resize(width, ' ');
    scr.set_standard(static_cast<uint8_t>(first + r == pos - 1 ? p.MENHCLR : p.MSTDCLR));
    scr.say(w.top + 5 + r, w.left + 5, text);
  }
  command_rows(s, "Moving \"" + alltrim(prompt(pos - 1)) + "\"",
               "Up and Down move the item, Enter puts it down, Esc puts it back");
}

// The colour form: four colours on row 23 and three on row 24, each a
// label, the number, and the colour in the set text's notation.
constexpr int kNotationAfter = 6;  // columns from the field's delimiter to its notation

std::vector<PlainField> colour_fields(const MenuColours& c) {
  struct Place {
    const char* label;
    int row, col, value;
  };
  const Place places[] = {{"Frame", 23, 1, c.frame},     {"Title", 23, 21, c.title},
                          {"Items", 23, 41, c.items},    {"Bar", 23, 61, c.highlight},
                          {"Box", 24, 1, c.box_frame},   {"Text", 24, 19, c.box_text},
                          {"Entry", 24, 38, c.box_entry}};
  std::vector<PlainField> fields;
  for (const Place& at : places) {
    PlainField f;
    f.label = at.label;
    f.row = at.row;
    f.col = at.col;
    f.field_col = at.col + static_cast<int>(f.label.size()) + 1;
    f.value = field_value(std::to_string(at.value), 3);
    f.check = number_check(0, 255, at.label);
    f.picture = "@K";
    fields.push_back(std::move(f));
  }
  return fields;
}

// The notation of each field's colour beside it ("W+/BG"); blank while the
// field holds no colour number.
void show_notations(Session& s, const std::vector<PlainField>& fields) {
  for (const PlainField& f : fields) {
    const std::string text = alltrim(f.value.chr());
    std::string name;
    if (f.check && f.check(text).empty()) name = vrxset::colour_name(std::atoi(text.c_str()));
    name.resize(7, ' ');
    s.rt.display.say(f.row, f.field_col + kNotationAfter, name);
  }
}

// Values go in by position, so field 0 is the frame and field 6 the box entry. A blank field gives
// 0, because atoi returns 0 for empty text.
MenuColours colours_in(const std::vector<PlainField>& f) {
  auto v = [&f](size_t i) { return std::atoi(alltrim(f[i].value.chr()).c_str()); };
  return MenuColours{v(0), v(1), v(2), v(3), v(4), v(5), v(6)};
}

}  // namespace

int command_box(Session& s, const std::vector<std::string>& names) {
  Display& scr = s.rt.display;
  const Publics& p = s.pub;
  const std::string under = scr.image();
  const int bottom = kBoxTop + static_cast<int>(names.size()) - 1;
  scr.set_standard(static_cast<uint8_t>(p.MMSTDCLR));
  scr.set_enhanced(static_cast<uint8_t>(p.MMENHCLR));
  scr.set_unselected(static_cast<uint8_t>(p.MMENHCLR));
  SUPERBOX(s, kBoxTop, kBoxLeft, bottom, kBoxRight, p.MMFRAMECLR);
  ValueArray items(names.size() + 1);
  for (size_t i = 0; i < names.size(); ++i) items[i] = Value(" " + names[i]);
  int by_letter = 0;
  ScopedProcedure callback(s.rt.registry, "EDITCMDS", [&](Args a) {
    const bool for_a_key =
        !a.empty() && a[0].number_or_zero() == static_cast<int>(AchoiceMode::kException);
    const AchoiceReply reply =
        for_a_key ? command_key(s, names, by_letter) : AchoiceReply::kContinue;
    return Value::number(static_cast<int>(reply));
  });
  AchoiceRequest r;
  r.top = kBoxTop;
  r.left = kBoxLeft;
  r.bottom = bottom;
  r.right = kBoxRight;
  r.items = &items;
  r.selectable = Value(true);
  r.callback = "editcmds";
  r.initial = 1;
  const int picked = achoice(scr, s.rt.keyboard, s.rt.registry, r);
  scr.restore(under);  // the commands start from the menu as it was
  return picked > 0 ? picked : by_letter;
}

// Tries the move on a list of item numbers and returns only the final place. `from` must lie in 1
// to `count`, as it indexes that list.
std::optional<int> move_place(Session& s, int from, int count) {
  std::vector<int> order(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) order[static_cast<size_t>(i)] = i + 1;
  int pos = from;
  for (;;) {
    draw_moving(s, order, pos);
    const int key = s.rt.keyboard.read(KeyWait{true, ""});
    if (key == key::kEsc) return std::nullopt;
    if (key == key::kEnter) return pos;
    const int to = key == key::kUp ? pos - 1 : key == key::kDown ? pos + 1 : pos;
    // Keys other than the arrows leave `to` equal to `pos`, and a step past either end is ignored,
    // so the swap below stays inside the list.
    if (to < 1 || to > count || to == pos) continue;
    // Swapping neighbours one step at a time keeps the other items in their order: item 2 of 4
    // moved down twice gives 1 3 2 4, then 1 3 4 2, and Enter returns 4.
    std::swap(order[static_cast<size_t>(pos - 1)], order[static_cast<size_t>(to - 1)]);
    pos = to;
  }
}

std::optional<std::string> title_entry(Session& s, const std::string& title) {
  Value field = field_value(title, kTextWidth);
  command_rows(s, "Title:", "Enter or Ctrl-W keeps the title, Esc drops the change");
  Display& scr = s.rt.display;
  scr.set_enhanced(static_cast<uint8_t>(s.pub.GENHCOMMCL));
  scr.set_unselected(static_cast<uint8_t>(s.pub.GSTDCOMMCL));
  // An exit that neither keeps nor drops the title goes back into the same field with the text
  // typed so far.
  for (;;) {
    const FieldExit exit = read_field(s, 23, 9, field);
    if (exit == FieldExit::kDrop) return std::nullopt;
    if (exit == FieldExit::kEnter || exit == FieldExit::kAccept) return field_text(field);
  }
}

std::optional<MenuColours> colour_form(Session& s, const MenuColours& before,
                                       const std::function<void(const MenuColours&)>& preview) {
  std::vector<PlainField> fields = colour_fields(before);
  FormHooks hooks;
  hooks.frame = [&s, &fields] {
    Display& scr = s.rt.display;
    command_rows(s, "", "");
    scr.say(24, 58, "^W keeps, Esc drops");
    show_notations(s, fields);
    scr.set_enhanced(static_cast<uint8_t>(s.pub.GENHCOMMCL));
    scr.set_unselected(static_cast<uint8_t>(s.pub.GSTDCOMMCL));
  };
  hooks.changed = [&](std::vector<PlainField>& changed, size_t) { preview(colours_in(changed)); };
  if (!run_form(s, fields, hooks)) return std::nullopt;
  return colours_in(fields);
}

}  // namespace qv::edit
