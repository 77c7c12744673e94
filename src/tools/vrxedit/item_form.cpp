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

// The fields in slot order, each with its text; a form shows those of the
// item's type (slots_for), and keeps the others for a change of type back.
struct Slots {
  std::vector<Slot> order;
  bool box = true;              // the box is drawn whole at the start and after a memo window
  bool resize = false;          // the display text changed: its width and lines follow
  std::vector<PlainField> all;  // one per Slot, in enum order
  PlainField& at(Slot slot) { return all[static_cast<size_t>(slot)]; }
};

int type_of(const std::string& text) {
  const std::string t = alltrim(text);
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

// Long texts scroll in the window; a type or a number is replaced by the
// first key typed into it.
std::string picture_of(Slot s) {
  if (s == Slot::kText || s == Slot::kHelp || s == Slot::kPrompt)
    return "@S" + std::to_string(kShown);
  if (s == Slot::kType || s == Slot::kWidth || s == Slot::kLines) return "@K";
  return "";
}

// The first line of a memo, as its row shows it.
Value memo_preview(const std::string& text) {
  std::string first = text.substr(0, text.find_first_of("\r\n"));
  if (first.size() != text.size()) first += " ...";
  return Value(first);
}

std::function<std::string(const std::string&)> check_of(Slot s) {
  switch (s) {
    case Slot::kText:
      return [](const std::string& t) { return t.empty() ? "The text may not be empty" : ""; };
    case Slot::kType:
      return [](const std::string& t) { return type_of(t) == 0 ? "Type must be 1, 2 or 3" : ""; };
    case Slot::kWidth: return number_check(0, kMaxTextWidth, "Text width");
    case Slot::kLines: return number_check(0, kMaxTextLines, "Text lines");
    default: return nullptr;
  }
}

void form_colours(Session& s) {
  Display& scr = s.rt.display;
  scr.set_standard(static_cast<uint8_t>(s.pub.MMSTDCLR));
  scr.set_enhanced(static_cast<uint8_t>(s.pub.MMENHCLR));
  // show_field draws in the unselected colour, so fields at rest look like the rest of the box.
  scr.set_unselected(static_cast<uint8_t>(s.pub.MMSTDCLR));
}

void keys_row(Session& s, std::string_view keys) {
  s.rt.display.say(kBottom, kLeft, strcenter(std::string(keys), kRight - kLeft + 1));
}

constexpr std::string_view kFormKeys = "Ctrl-W accepts the item, Esc drops it";

// The memo editor on a command or a display text, in a window inside the
// form that names the field; true when the text was changed.
bool open_memo(Session& s, PlainField& f, bool wrap) {
  constexpr int kMemoTop = 8, kMemoLeft = 8, kMemoBottom = 12, kMemoRight = 69;
  Display& scr = s.rt.display;
  form_colours(s);
  SUPERBOX(s, kMemoTop, kMemoLeft, kMemoBottom, kMemoRight, s.pub.MMFRAMECLR);
  scr.say(kMemoTop - 2, kLeft, strcenter(f.label, kRight - kLeft + 1));
  keys_row(s, "Ctrl-W keeps the text, Esc drops the change");
  const auto changed = edit_memo(s, f.text, kMemoTop, kMemoLeft, kMemoBottom, kMemoRight, wrap);
  if (!changed) return false;
  f.text = *changed;
  f.value = memo_preview(f.text);
  return true;
}

Slots slots_of(const ItemRecord& r) {
  Slots st;
  const int type = static_cast<int>(std::lround(r.ITEMTYPE));
  TextSize size{static_cast<int>(r.DTWIDTH), static_cast<int>(r.DTLINES)};
  if (r.DTWIDTH <= 0 || r.DTLINES <= 0) size = text_size(r.DISPLAYTEX);
  for (int i = 0; i <= static_cast<int>(Slot::kLines); ++i) {
    const auto slot = static_cast<Slot>(i);
    PlainField f;
    f.label = label_of(slot);
    f.col = kLeft;
    f.field_col = kFieldCol;
    f.picture = picture_of(slot);
    f.check = check_of(slot);
    f.shown = kShown;
    st.all.push_back(std::move(f));
  }
  st.at(Slot::kText).value = field_value(alltrim(r.NAME), kTextWidth);
  st.at(Slot::kHelp).value = field_value(alltrim(r.HELPMSG), kHelpWidth);
  st.at(Slot::kType).value = field_value(type >= 1 && type <= 3 ? std::to_string(type) : "", 1);
  st.at(Slot::kPassword).value = field_value(r.PASSWORD, kPasswordWidth);
  st.at(Slot::kPassword).secret = true;
  st.at(Slot::kPrompt).value = field_value(alltrim(r.ARGPROMPT), kPromptWidth);
  st.at(Slot::kWidth).value = field_value(std::to_string(size.width), 3);
  st.at(Slot::kLines).value = field_value(std::to_string(size.lines), 4);
  for (Slot memo : {Slot::kCommand, Slot::kDisplay}) {
    PlainField& f = st.at(memo);
    f.text = memo == Slot::kCommand ? r.DOSCOMMAND : r.DISPLAYTEX;
    f.value = memo_preview(f.text);
  }
  for (PlainField& f : st.all)
    f.shown = std::min<int>(static_cast<int>(f.value.chr().size()), kShown);
  st.at(Slot::kCommand).shown = st.at(Slot::kDisplay).shown = kShown;
  return st;
}

// The rows of the form for the type in the Type field.
std::vector<PlainField> rows_of(Slots& st) {
  st.order = slots_for(type_of(st.at(Slot::kType).value.chr()));
  std::vector<PlainField> rows;
  for (size_t i = 0; i < st.order.size(); ++i) {
    PlainField f = st.at(st.order[i]);
    f.row = kFirstRow + static_cast<int>(i);
    rows.push_back(std::move(f));
  }
  return rows;
}

// The rows' texts back into the slots.
void keep_rows(Slots& st, const std::vector<PlainField>& rows) {
  for (size_t i = 0; i < rows.size() && i < st.order.size(); ++i) st.at(st.order[i]) = rows[i];
}

std::string text_in(Slots& st, Slot slot) { return field_text(st.at(slot).value); }

ItemRecord record_of(Slots& st, ItemRecord r) {
  r.NAME = text_in(st, Slot::kText);
  r.HELPMSG = text_in(st, Slot::kHelp);
  r.ITEMTYPE = type_of(st.at(Slot::kType).value.chr());
  r.PASSWORD = st.at(Slot::kPassword).value.chr();
  if (r.ITEMTYPE == static_cast<double>(kCommandItem)) {
    r.ARGPROMPT = text_in(st, Slot::kPrompt);
    r.DOSCOMMAND = st.at(Slot::kCommand).text;
  }
  if (r.ITEMTYPE == static_cast<double>(kTextItem)) {
    r.DISPLAYTEX = st.at(Slot::kDisplay).text;
    r.DTWIDTH = std::atoi(alltrim(st.at(Slot::kWidth).value.chr()).c_str());
    r.DTLINES = std::atoi(alltrim(st.at(Slot::kLines).value.chr()).c_str());
  }
  return r;
}

}  // namespace

TextSize text_size(const std::string& text) {
  TextSize size{0, 0};
  for (std::string_view line : split(text, "\n")) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size.width = std::max(size.width, static_cast<int>(line.size()));
    ++size.lines;
  }
  size.width = std::clamp(size.width, 1, kMaxTextWidth);
  size.lines = std::clamp(size.lines, 1, kMaxTextLines);
  return size;
}

std::optional<ItemRecord> item_form(Session& s, const ItemRecord& start,
                                    const std::string& heading) {
  Slots st = slots_of(start);
  for (Slot memo : {Slot::kCommand, Slot::kDisplay}) {
    // A command without word wrap, so that only Enter starts a new line.
    const bool wrap = memo == Slot::kDisplay;
    st.at(memo).open = [&s, &st, wrap](PlainField& field) {
      st.box = true;
      const bool changed = open_memo(s, field, wrap);
      st.resize = st.resize || (changed && wrap);
      return changed;
    };
  }
  std::vector<PlainField> rows = rows_of(st);
  FormHooks hooks;
  hooks.frame = [&] {
    Display& scr = s.rt.display;
    form_colours(s);
    if (st.box) {
      SUPERBOX(s, kTop, kLeft, kBottom, kRight, s.pub.MMFRAMECLR);
      scr.say(kTop, kLeft, strcenter(heading, kRight - kLeft + 1));
    }
    st.box = false;
    scr.box(kTop + 1, kLeft, kBottom - 1, kRight, "         ");
    keys_row(s, kFormKeys);
    const auto type = std::find(st.order.begin(), st.order.end(), Slot::kType) - st.order.begin();
    scr.say(kFirstRow + static_cast<int>(type), kFieldCol + 4, "1 command, 2 submenu, 3 text");
  };
  hooks.changed = [&](std::vector<PlainField>& fields, size_t) {
    keep_rows(st, fields);
    if (st.resize) {
      st.resize = false;
      const TextSize size = text_size(st.at(Slot::kDisplay).text);
      st.at(Slot::kWidth).value = field_value(std::to_string(size.width), 3);
      st.at(Slot::kLines).value = field_value(std::to_string(size.lines), 4);
    }
    fields = rows_of(st);
  };
  hooks.notice = [&](std::string_view text) {
    form_colours(s);
    notice_in_row(s, text, kBottom, kLeft, kRight);
  };
  if (!run_form(s, rows, hooks)) return std::nullopt;
  keep_rows(st, rows);
  return record_of(st, start);
}

}  // namespace qv::edit
