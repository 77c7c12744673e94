// The menu window: loading a menu, the window geometry and drawing, the
// picker and its callback.
#include "screen/menu_window.h"

#include <algorithm>

#include "input/keywait.h"
#include "platform/ascii.h"
#include "platform/keys.h"
#include "routines/arguments.h"
#include "routines/strings.h"
#include "runtime/failure.h"
#include "screen/boxes.h"
#include "screen/colors.h"
#include "store/menu_store.h"
#include "ui/achoice.h"

namespace qv {
namespace {

constexpr char kSeparatorLeft = '\xC7';   // ╟
constexpr char kSeparatorRight = '\xB6';  // ╢

const std::string& title_of(const Publics& p) {
  static const std::string none;
  return p.XCURRTITLE ? *p.XCURRTITLE : none;
}

int text_length(const std::string& s) { return static_cast<int>(s.size()); }

void draw_separator(Display& scr, const MenuWindow& w, int row) {
  scr.say(row, w.left + 3, std::string(1, kSeparatorLeft));
  scr.say(row, w.right - 3, std::string(1, kSeparatorRight));
  scr.single_border(row, w.left + 4, row, w.right - 4);
}

void draw_window(Session& s, const MenuWindow& w) {
  Display& scr = s.rt.display;
  const Publics& p = s.pub;
  scr.set_standard(static_cast<uint8_t>(p.MFRAMECLR));
  EXPLODEBOX(s, w.top + 1, w.left + 3, w.bottom - 1, w.right - 3);
  scr.box(w.top, w.left, w.bottom, w.right, kClearFrame);
  scr.double_border(w.top + 1, w.left + 3, w.bottom - 1, w.right - 3);
  scr.set_standard(static_cast<uint8_t>(p.MTITLECLR));
  scr.say(w.top + 2, w.left + 4, strcenter(title_of(p), w.maxwidth + 4));
  scr.set_standard(static_cast<uint8_t>(p.MFRAMECLR));
  draw_separator(scr, w, w.top + 3);
  if (!w.nohelps) draw_separator(scr, w, w.bottom - 3);
  if (p.SHADOWING) {
    // Cut at the screen's edge: SETATTR would take a column past it as the
    // last column, which is the window's own.
    const int last = scr.last_col();
    scr.setattr(w.bottom + 1, w.left + 2, w.bottom + 1, std::min(w.right + 2, last), kShadowAttr);
    if (w.right + 1 <= last)
      scr.setattr(w.top + 1, w.right + 1, w.bottom + 1, std::min(w.right + 2, last), kShadowAttr);
  }
  scr.set_standard(static_cast<uint8_t>(p.MSTDCLR));
}

void write_help_line(Session& s, const MenuWindow& w) {
  s.rt.display.set_standard(static_cast<uint8_t>(s.pub.MSTDCLR));
  s.rt.display.say(w.bottom - 2, w.left + 4, help_line(s.pub, w, whole(s.pub.XCURRITEM)));
}

// The first character of an item's text (after the prompt's leading
// blank), upper case; 0 for an empty text.
char selection_letter(const Publics& p, int item) {
  const Value& v = p.MENUARRAY[static_cast<size_t>(item - 1)];
  if (!v.is_char() || v.chr().size() < 2) return 0;
  return ascii_upper(v.chr()[1]);
}

// The letter jump: the next item after the current one whose text begins
// with the key's character, then from the first item; moved by Down or Up
// keys read ahead of the waiting ones.
void letter_jump(Session& s, int key) {
  const int count = loaded_count(s.pub);
  const int current = whole(s.pub.XCURRITEM);
  const char want = ascii_upper(static_cast<char>(static_cast<uint8_t>(key & 0xFF)));
  int target = 0;
  for (int step = 1; step <= count && !target; ++step) {
    const int item = (current + step - 1) % count + 1;
    if (item == current) break;
    if (selection_letter(s.pub, item) == want && want != 0) target = item;
  }
  if (!target) return;
  if (target > current)
    s.rt.keyboard.stuff_ahead(std::string(static_cast<size_t>(target - current), key::kDown));
  else
    s.rt.keyboard.stuff_ahead(std::string(static_cast<size_t>(current - target), key::kUp));
}

// CHOICEFUNC for a key the picker left to it (LASTKEY()): Home and End walk
// to the first or last item a row at a time, Left, Right, Esc and Ctrl-Left
// leave, Enter picks, any other key is a letter jump.
AchoiceReply choice_key(Session& s, int element) {
  Keyboard& kb = s.rt.keyboard;
  const int last = kb.lastkey();
  switch (last) {
    case key::kHome:
      kb.stuff_ahead(std::string(static_cast<size_t>(std::max(element - 1, 0)), key::kUp));
      return AchoiceReply::kContinue;
    case key::kEnd:
      kb.stuff_ahead(
          std::string(static_cast<size_t>(std::max(loaded_count(s.pub) - element, 0)), key::kDown));
      return AchoiceReply::kContinue;
    case key::kLeft:
    case key::kRight:
    case key::kEsc:
    case key::kCtrlLeft: return AchoiceReply::kAbort;
    case key::kEnter: return AchoiceReply::kSelect;
    default: letter_jump(s, last); return AchoiceReply::kContinue;
  }
}

}  // namespace

int loaded_count(const Publics& p) { return std::clamp(whole(p.XCURRCOUNT), 0, kMenuSlots); }

MenuWindow menu_window_geometry(const Publics& p, int fromeditor) {
  MenuWindow w;
  w.emptymsg = fromeditor == kRunMode ? " Empty menu - Press Esc "
                                      : " Empty menu - Press /A to add an item ";
  const int count = loaded_count(p);
  const int title = text_length(title_of(p));
  if (count != 0) {
    const int templen = amaxstrlen(p.HELPARRAY);
    w.nohelps = templen == 0;
    w.maxwidth = std::max({amaxstrlen(p.MENUARRAY) - 1, title - 2, templen - 2});
    w.lines = w.nohelps ? std::min(count, 12) + 8 : std::min(count, 10) + 10;
  } else {
    w.nohelps = true;
    w.maxwidth = std::max(title - 2, text_length(w.emptymsg) - 2);
    w.lines = 9;
  }
  w.maxwidth = std::min(w.maxwidth, kMaxTextWidth);
  w.width = w.maxwidth + 12;
  w.top = 11 - w.lines / 2 + (fromeditor == kRunMode ? 1 : 0);
  w.left = 40 - w.width / 2;
  w.bottom = w.top + w.lines - 1;
  w.right = w.left + w.width - 1;
  return w;
}

std::string help_line(const Publics& p, const MenuWindow& w, int item) {
  const int width = w.help_width();
  std::string text;
  if (item >= 1 && item <= kMenuSlots) {
    const Value& v = p.HELPARRAY[static_cast<size_t>(item - 1)];
    if (v.is_char()) text = v.chr();
  }
  return strcenter(alltrim(left(text, static_cast<uint16_t>(std::max(width, 0)))), width);
}

bool KILLARRAY(Session& s) {
  Publics& p = s.pub;
  // Deleting slot 1 once per loaded item: the slots move forward by the
  // count, and the slots left at the end hold no value.
  const auto n = static_cast<size_t>(loaded_count(p));
  std::rotate(p.MENUARRAY.begin(), p.MENUARRAY.begin() + static_cast<long>(n), p.MENUARRAY.end());
  for (size_t i = p.MENUARRAY.size() - n; i < p.MENUARRAY.size(); ++i) p.MENUARRAY[i] = Value();
  for (size_t i = 0; i < n; ++i) p.HELPARRAY[i] = Value("");
  return true;
}

bool POSITIONPT(Session& s) {
  Runtime& rt = s.rt;
  const double menu = s.pub.XCURRMENU.value;
  const double item = s.pub.XCURRITEM.value;
  // The item is looked up by its number. In a well-kept set that finds the
  // item shown at place XCURRITEM; in a set whose numbers skip or repeat it
  // finds another item (or none), and acting on it would run what another
  // row shows. So the item counts as found only when the record found is
  // the one at that place; otherwise nothing is current (the fields read as
  // blank, as for a number that finds nothing) and picking does nothing.
  const std::vector<uint32_t> records = menu_item_records(rt, menu);
  if (!seek_item(rt, menu, item)) return false;
  const int place = whole(s.pub.XCURRITEM);
  if (place == item && place >= 1 && static_cast<size_t>(place) <= records.size() &&
      records[static_cast<size_t>(place - 1)] == rt.tables.recno())
    return true;
  rt.tables.go_to(0);
  return false;
}

int LOADARRAY(Session& s, bool renumber) {
  ProcFrame frame(s.rt.procs, "LOADARRAY");
  Publics& p = s.pub;
  Tables& t = s.rt.tables;
  KILLARRAY(s);
  std::vector<uint32_t> records = menu_item_records(s.rt, p.XCURRMENU.value);
  if (records.size() > kMenuSlots) records.resize(kMenuSlots);
  const int count = static_cast<int>(records.size());
  p.XCURRCOUNT = whole_number(count);
  for (int i = count; i >= 1; --i) {
    t.go_to(records[static_cast<size_t>(i - 1)]);
    std::string prompt = " ";
    prompt += alltrim(item_text(s.rt, "NAME"));
    p.MENUARRAY[static_cast<size_t>(i - 1)] = Value(std::move(prompt));
    p.HELPARRAY[static_cast<size_t>(i - 1)] = Value(alltrim(item_text(s.rt, "HELPMSG")));
    if (renumber) t.replace("ITEMNUMBER", Value::number(i));
  }
  POSITIONPT(s);
  const TitleRecord title = current_title(s.rt);
  p.XCURRTITLE = alltrim(title.TITLE);
  take_menu_colours(p, title);
  SETCOLORS(s);
  return count;
}

AchoiceReply CHOICEFUNC(Session& s, const MenuWindow& w, AchoiceMode status, int element,
                        int rel_pos) {
  Publics& p = s.pub;
  p.RELATIVEPO = rel_pos;
  p.XCURRITEM = whole_number(element);
  write_help_line(s, w);
  // The moves made here for a key are read before the keys typed after it
  // (Keyboard::stuff_ahead), so those act on the item moved to.
  Keyboard& kb = s.rt.keyboard;
  switch (status) {
    case AchoiceMode::kTop:
      if (p.WRAPPING) kb.stuff_ahead(std::string(1, key::kEnd));
      return AchoiceReply::kContinue;
    case AchoiceMode::kBottom:
      if (p.WRAPPING) kb.stuff_ahead(std::string(1, key::kHome));
      return AchoiceReply::kContinue;
    case AchoiceMode::kException: return choice_key(s, element);
    default: return AchoiceReply::kContinue;
  }
}

int SELMENU(Session& s, int fromeditor) {
  ProcFrame frame(s.rt.procs, "SELMENU");
  Publics& p = s.pub;
  Display& scr = s.rt.display;
  const MenuWindow w = menu_window_geometry(p, fromeditor);
  scr.set_standard(static_cast<uint8_t>(p.MSTDCLR));
  scr.set_enhanced(static_cast<uint8_t>(p.MENHCLR));
  draw_window(s, w);
  if (loaded_count(p) == 0) {
    scr.set_standard(static_cast<uint8_t>(p.MENHCLR));
    scr.say(w.top + 5, w.left + 5, w.emptymsg);
    if (fromeditor != kRedrawOnlyMode) waitkey(s.rt.keyboard, 0);
    return 0;
  }
  if (!w.nohelps) write_help_line(s, w);
  if (fromeditor == kRedrawOnlyMode) strstuff(s.rt.keyboard, "\r");
  ScopedProcedure callback(s.rt.registry, "CHOICEFUNC", [&s, &w](Args a) {
    const AchoiceReply reply = CHOICEFUNC(s, w, static_cast<AchoiceMode>(args::whole(a, 1)),
                                          args::whole(a, 2), args::whole(a, 3));
    return Value::number(static_cast<int>(reply));
  });
  AchoiceRequest r;
  r.top = w.top + 5;
  r.left = w.left + 5;
  r.bottom = w.list_bottom();
  r.right = w.right - 5;
  r.items = &p.MENUARRAY;
  r.selectable = Value(true);
  r.callback = "choicefunc";
  r.initial = whole(p.XCURRITEM);
  // The editor's list keeps its rows across the redraw after a change: the
  // current item stays on the row it was on.
  if (fromeditor != kRunMode) r.initial_row = p.RELATIVEPO;
  const int picked = achoice(scr, s.rt.keyboard, s.rt.registry, r);
  const int row = w.top + 5 + p.RELATIVEPO;
  scr.setattr(row, w.left + 5, row, w.right - 5, static_cast<uint8_t>(p.MENHCLR));
  return picked;
}

int NEXTHIGHER(Session& s) {
  Tables& t = s.rt.tables;
  double highest = 0;
  t.go_top();
  while (!t.eof()) {
    highest = std::max(highest, t.field("SUBMENUNUM").number_or_zero());
    t.skip(1);
  }
  if (highest == 0) highest = 1;
  return static_cast<int>(highest) + 1;
}

bool ADDSUBMENU(Session& s) {
  Publics& p = s.pub;
  Tables& t = s.rt.tables;
  KILLARRAY(s);
  push_history(p.XMENUHIST, p.XITEMHIST, p.XCURRMENU.value, p.XCURRITEM.value);
  const int temp = NEXTHIGHER(s);
  POSITIONPT(s);
  t.replace("SUBMENUNUM", Value::number(temp));
  const Value name = t.field("NAME");
  p.XCURRMENU = whole_number(temp);
  p.XCURRITEM = whole_number(1);
  t.select(kTitleArea);
  t.append_blank();
  t.replace("MENUNUMBER", Value::number(temp));
  t.replace("TITLE", name);
  store_menu_colours(t, p);
  t.select(kItemArea);
  KILLARRAY(s);
  if (auto level = pop_history(p.XMENUHIST, p.XITEMHIST)) {
    p.XCURRITEM = whole_number(level->item);
    p.XCURRMENU = whole_number(level->menu);
  }
  POSITIONPT(s);
  return true;
}

}  // namespace qv
