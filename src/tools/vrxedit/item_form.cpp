// The item form.
#include "tools/vrxedit/item_form.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/keys.h"
#include "platform/split.h"
#include "routines/strings.h"
#include "screen/boxes.h"
#include "tools/vrxedit/fields.h"
#include "tools/vrxedit/form.h"

namespace qv::edit {
namespace {

// An item record is unpacked by state_of into fixed-width field values, edited row by row in
// item_form, and written by record_of onto a copy of the starting record. Each row is a Slot, and
// the item's type decides which slots are shown, so the list is built again when the type row is
// left. Plain slots are read with read_field; the two memo slots show a one-line preview and open
// the memo editor on Enter. The starting record is never changed, and a dropped form returns
// nullopt.
enum class Slot { kText, kHelp, kType, kPassword, kPrompt, kCommand, kDisplay, kWidth, kLines };

constexpr int kTop = 5, kLeft = 4, kBottom = 15, kRight = 75;
constexpr int kFirstRow = 7;
constexpr int kFieldCol = 21;
// With the left delimiter at column 21, a full field has its text in columns 22 to 73 and its
// right delimiter at 74, just inside kRight.
constexpr int kShown = 52;

// The Values are as wide as their fields. The two memos are plain strings of any length, since
// their rows show just a preview.
struct FormState {
  Value text, help, type, password, prompt, width, lines;
  std::string command, display;
};

// Gives 0 for a blank or a digit outside 1 to 3, which refusal reports and slots_for treats as
// having no extra rows.
int type_of(const FormState& st) {
  const std::string t = alltrim(st.type.chr());
  return t.size() == 1 && t[0] >= '1' && t[0] <= '3' ? t[0] - '0' : 0;
}

// The first four slots are the same for all types, so a cursor index on the type row or above
// stays valid when the list is replaced. The longest list has seven rows, 7 to 13 on the screen.
std::vector<Slot> slots_for(int type) {
  std::vector<Slot> slots{Slot::kText, Slot::kHelp, Slot::kType, Slot::kPassword};
  if (type == kCommandItem) slots.insert(slots.end(), {Slot::kPrompt, Slot::kCommand});
  if (type == kTextItem) slots.insert(slots.end(), {Slot::kDisplay, Slot::kWidth, Slot::kLines});
  return slots;
}

const char* label_of(Slot s) {
  switch (s) {
    case Slot::kText: return "Text";
    case Slot::kHelp: return "Help";
    case Slot::kType: return "Type";
    case Slot::kPassword: return "Password";
    case Slot::kPrompt: return "Argument prompt";
    case Slot::kCommand: return "Command";
    case Slot::kDisplay: return "Display text";
    case Slot::kWidth: return "Text width";
    case Slot::kLines: return "Text lines";
  }
  return "";
}

bool is_memo(Slot s) { return s == Slot::kCommand || s == Slot::kDisplay; }

// Null for the two memo slots, so callers test is_memo before using the result.
Value* value_of(FormState& st, Slot s) {
  switch (s) {
    case Slot::kText: return &st.text;
    case Slot::kHelp: return &st.help;
    case Slot::kType: return &st.type;
    case Slot::kPassword: return &st.password;
    case Slot::kPrompt: return &st.prompt;
    case Slot::kWidth: return &st.width;
    case Slot::kLines: return &st.lines;
    default: return nullptr;
  }
}

// Long texts scroll in the window; a type or a number is replaced by the
// first key typed into it.
std::string picture_of(Slot s) {
  if (s == Slot::kText || s == Slot::kHelp || s == Slot::kPrompt)
    return "@S" + std::to_string(kShown);
  if (s == Slot::kType || s == Slot::kWidth || s == Slot::kLines) return "@K";
  return "";
}

// The first line of a memo, as its field shows it.
std::string memo_preview(const std::string& text) {
  // "DIR\r\nPAUSE" is shown as "DIR ...". Without a line break the search gives npos, the whole
  // text is taken and no dots are added.
  std::string first = text.substr(0, text.find_first_of("\r\n"));
  if (first.size() != text.size()) first += " ...";
  return first;
}

// The number ranges are the same as the clamps in text_size, so a measured size always passes.
// Slots not named here accept whatever is typed.
std::string refusal(const FormState& st, Slot s) {
  switch (s) {
    case Slot::kText: return alltrim(st.text.chr()).empty() ? "The text may not be empty" : "";
    case Slot::kType: return type_of(st) == 0 ? "Type must be 1, 2 or 3" : "";
    case Slot::kWidth: return number_check(1, 254, "Text width")(alltrim(st.width.chr()));
    case Slot::kLines: return number_check(1, 9999, "Text lines")(alltrim(st.lines.chr()));
    default: return "";
  }
}

void form_colours(Session& s) {
  Display& scr = s.rt.display;
  scr.set_standard(static_cast<uint8_t>(s.pub.MMSTDCLR));
  scr.set_enhanced(static_cast<uint8_t>(s.pub.MMENHCLR));
  // show_field draws in the unselected colour, so fields at rest look like the rest of the box.
  scr.set_unselected(static_cast<uint8_t>(s.pub.MMSTDCLR));
}

void draw_box(Session& s, const std::string& heading) {
  Display& scr = s.rt.display;
  form_colours(s);
  SUPERBOX(s, kTop, kLeft, kBottom, kRight, s.pub.MMFRAMECLR);
  scr.say(kTop, kLeft, strcenter(heading, kRight - kLeft + 1));
  scr.say(kBottom, kLeft, strcenter("Ctrl-W accepts the item, Esc drops it", kRight - kLeft + 1));
}

void draw_rows(Session& s, FormState& st, const std::vector<Slot>& slots) {
  Display& scr = s.rt.display;
  form_colours(s);
  // A box made of blanks wipes rows 7 to 14. Without it, changing from type 3 to type 2 would
  // leave the three text rows standing below the four that remain.
  scr.box(kFirstRow, kLeft, kBottom - 1, kRight, "         ");
  for (size_t i = 0; i < slots.size(); ++i) {
    const int row = kFirstRow + static_cast<int>(i);
    scr.say(row, kLeft, label_of(slots[i]));
    if (is_memo(slots[i])) {
      const std::string& memo = slots[i] == Slot::kCommand ? st.command : st.display;
      show_field(s, row, kFieldCol, Value(memo_preview(memo)), kShown);
    } else {
      const Value& v = *value_of(st, slots[i]);
      const int shown = std::min<int>(static_cast<int>(v.chr().size()), kShown);
      show_field(s, row, kFieldCol, v, shown, slots[i] == Slot::kPassword);
    }
    // The type field with its delimiters takes columns 21 to 23, so the hint starts at 25.
    if (slots[i] == Slot::kType) scr.say(row, kFieldCol + 4, "1 command, 2 submenu, 3 text");
  }
}

// A memo row: Enter opens the memo editor; the other keys move or end.
FieldExit read_memo_row(Session& s, int row) {
  Display& scr = s.rt.display;
  // Only the colours of the row change here; the next draw_rows paints it normal again.
  scr.setattr(row, kFieldCol + 1, row, kFieldCol + kShown, scr.enhanced());
  for (;;) {
    const int key = s.rt.keyboard.read(KeyWait{true, ""});
    // Tested before the switch because Ctrl-C shares its code with PgDn and would otherwise just
    // move to the next row.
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

void open_memo(Session& s, FormState& st, Slot slot) {
  std::string& memo = slot == Slot::kCommand ? st.command : st.display;
  Display& scr = s.rt.display;
  scr.set_standard(static_cast<uint8_t>(s.pub.MMSTDCLR));
  SUPERBOX(s, 7, 8, 17, 71, s.pub.MMFRAMECLR);
  scr.say(18, 8, strcenter("Ctrl-W keeps the text, Esc drops the change", 64));
  // Only the display text wraps. In a command a line break has to come from Enter, so a long
  // command line stays whole.
  const auto changed = edit_memo(s, memo, 7, 8, 17, 71, slot == Slot::kDisplay);
  if (!changed) return;
  memo = *changed;
  // A newly accepted display text replaces whatever was typed as width and lines: "AB\r\nCDEF"
  // sets them to 4 and 2. After Esc the typed numbers stay.
  if (slot == Slot::kDisplay) {
    const TextSize size = text_size(memo);
    st.width = field_value(std::to_string(size.width), 3);
    st.lines = field_value(std::to_string(size.lines), 4);
  }
}

FormState state_of(const ItemRecord& r) {
  FormState st;
  st.text = field_value(alltrim(r.NAME), kTextWidth);
  st.help = field_value(alltrim(r.HELPMSG), kHelpWidth);
  const int type = static_cast<int>(std::lround(r.ITEMTYPE));
  // A stored type outside 1 to 3 becomes a blank field, which is refused until the user enters a
  // valid one.
  st.type = field_value(type >= 1 && type <= 3 ? std::to_string(type) : "", 1);
  st.password = field_value(r.PASSWORD, kPasswordWidth);
  st.prompt = field_value(alltrim(r.ARGPROMPT), kPromptWidth);
  st.command = r.DOSCOMMAND;
  st.display = r.DISPLAYTEX;
  TextSize size{static_cast<int>(r.DTWIDTH), static_cast<int>(r.DTLINES)};
  // A record without a usable stored size gets one measured from its text, so both fields start
  // within their ranges.
  if (r.DTWIDTH <= 0 || r.DTLINES <= 0) size = text_size(r.DISPLAYTEX);
  st.width = field_value(std::to_string(size.width), 3);
  st.lines = field_value(std::to_string(size.lines), 4);
  return st;
}

// `r` arrives as a copy of the starting record, so members the form does not show carry over.
// Those of another type do too: an item changed from command to text keeps its old DOSCOMMAND, and
// edits made to the command before the change are left out.
ItemRecord record_of(const FormState& st, ItemRecord r) {
  r.NAME = field_text(st.text);
  r.HELPMSG = field_text(st.help);
  r.ITEMTYPE = type_of(st);
  // The password keeps the full field width with its trailing blanks, unlike the trimmed texts
  // above.
  r.PASSWORD = st.password.chr();
  if (r.ITEMTYPE == static_cast<double>(kCommandItem)) {
    r.ARGPROMPT = field_text(st.prompt);
    r.DOSCOMMAND = st.command;
  }
  if (r.ITEMTYPE == static_cast<double>(kTextItem)) {
    r.DISPLAYTEX = st.display;
    r.DTWIDTH = std::atoi(alltrim(st.width.chr()).c_str());
    r.DTLINES = std::atoi(alltrim(st.lines.chr()).c_str());
  }
  return r;
}

}  // namespace

TextSize text_size(const std::string& text) {
  TextSize size{0, 0};
  for (std::string_view line : split(text, "\n")) {
    // Splitting at the line feed leaves the carriage return on the line, where it would count as
    // one column too many.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size.width = std::max(size.width, static_cast<int>(line.size()));
    ++size.lines;
  }
  // An empty text still measures at least 1 by 1, and an oversized one is cut to the largest
  // numbers the form accepts.
  size.width = std::clamp(size.width, 1, 254);
  size.lines = std::clamp(size.lines, 1, 9999);
  return size;
}

std::optional<ItemRecord> item_form(Session& s, const ItemRecord& start,
                                    const std::string& heading) {
  FormState st = state_of(start);
  std::vector<Slot> slots = slots_for(type_of(st));
  size_t i = 0;
  bool box = true;  // the box is drawn again after a notice or the memo editor
  for (;;) {
    if (box) draw_box(s, heading);
    box = false;
    draw_rows(s, st, slots);
    const Slot slot = slots[i];
    const int row = kFirstRow + static_cast<int>(i);
    const FieldExit exit = is_memo(slot) ? read_memo_row(s, row)
                                         : read_field(s, row, kFieldCol, *value_of(st, slot),
                                                      {picture_of(slot), slot == Slot::kPassword});
    if (exit == FieldExit::kDrop) return std::nullopt;
    if (is_memo(slot) && exit == FieldExit::kEnter) {
      open_memo(s, st, slot);
      box = true;
      // The index is unchanged, so the cursor returns to the same memo row, now with the new
      // preview.
      continue;
    }
    // Going back is allowed with a refused text; the scan before accepting finds it later.
    if (exit != FieldExit::kPrevious) {
      if (const std::string why = refusal(st, slot); !why.empty()) {
        notice(s, why);
        box = true;
        continue;
      }
    }
    // This must come before the accept test: with the type changed from 2 to 3 and Ctrl-W pressed
    // at once, the scan then covers the width and lines rows as well.
    if (slot == Slot::kType) slots = slots_for(type_of(st));
    if (exit == FieldExit::kAccept) {
      size_t bad = 0;
      while (bad < slots.size() && refusal(st, slots[bad]).empty()) ++bad;
      if (bad == slots.size()) return record_of(st, start);
      notice(s, refusal(st, slots[bad]));
      box = true;
      // The cursor goes to the first refused row, which may lie far from the one where Ctrl-W was
      // pressed.
      i = bad;
      continue;
    }
    if (exit == FieldExit::kPrevious) {
      if (i > 0) --i;
    } else if (i + 1 < slots.size()) {
      // On the last row Enter and Down stay where they are; only Ctrl-W accepts the item.
      ++i;
    }
  }
}

}  // namespace qv::edit
