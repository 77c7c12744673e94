// The menu loop and the item actions.
#include "runner/menu_loop.h"

#include <algorithm>
#include <cmath>

#include "platform/keys.h"
#include "platform/ticks.h"
#include "routines/strings.h"
#include "runner/handoff.h"
#include "runtime/failure.h"
#include "screen/boxes.h"
#include "screen/menu_window.h"
#include "screen/redisplay.h"
#include "screen/viewer.h"
#include "store/menu_store.h"

namespace qv {
namespace {

constexpr int kArgumentLength = 100;

// Statement lines of DISPLAYMEN that a failure reports: the screen redrawn
// (REDISPLAY), and the picked item acted on (act_on_item, in DISPLAYMEN's
// frame).
constexpr int kDisplaymenRedisplay = 1;
constexpr int kDisplaymenActOnItem = 4;

bool is_blank(std::string_view s) { return alltrim(s).empty(); }

// ITEMTYPE as one of the three kinds, or 0 for any other value.
int item_kind(double type) {
  for (int kind : {kCommandItem, kSubmenuItem, kTextItem})
    if (type == kind) return kind;
  return 0;
}

void colours(Display& scr, int standard, int enhanced) {
  scr.set_standard(static_cast<uint8_t>(standard));
  scr.set_enhanced(static_cast<uint8_t>(enhanced));
  scr.set_unselected(static_cast<uint8_t>(enhanced));
}

// A notice in a small box at row 12.
void show_notice(Session& s, int left, int right, const std::string& text) {
  colours(s.rt.display, s.pub.MMSTDCLR, s.pub.MMENHCLR);
  SUPERBOX(s, 12, left, 12, right);
  s.rt.display.say(12, left, text);
}

// A notice shown until a key or for 2 seconds.
void notice(Session& s, int left, int right, const std::string& text) {
  show_notice(s, left, right, text);
  s.rt.keyboard.inkey(2.0);
}

constexpr std::string_view kNotAllowed = "Not allowed: < > | & ^ %";

// Typed into the argument entry, a character that has no form on this screen
// gets the notice that refused text gets, over the entry, which is then back
// as it was. The user is still typing: a key that ends the notice early is
// typed into the entry, the terminal's Ctrl-C as itself.
void refuse_foreign_char(Session& s) {
  Display& scr = s.rt.display;
  Keyboard& kb = s.rt.keyboard;
  const std::string entry = scr.image();
  show_notice(s, 28, 51, std::string(kNotAllowed));
  const auto two_seconds = static_cast<uint32_t>(std::lround(2 * ticks::kPerSecond));
  const int key = kb.read(KeyWait{.hot_keys = false, .foreign_chars = true}, two_seconds);
  if (key != 0) kb.push_ahead(kb.last_was_ctrl_c() ? key::kTerminalCtrlC : key);
  scr.restore(entry);
  colours(scr, s.pub.MMSTDCLR, s.pub.MMENHCLR);
}

// Esc back one level; an empty history (a damaged position) leads to the
// top menu rather than to a menu 0 that Esc could never leave.
void go_back(Session& s) {
  Publics& p = s.pub;
  KILLARRAY(s);
  if (auto level = pop_history(p.XMENUHIST, p.XITEMHIST)) {
    p.XCURRITEM = whole_number(level->item);
    p.XCURRMENU = whole_number(level->menu);
  } else {
    p.XCURRITEM = whole_number(1);
    p.XCURRMENU = whole_number(1);
  }
}

void leave_runner(Session& s, int fromeditor) {
  hand_off(s, fromeditor, leave_batch(s.pub.XCURRSET));
}

void enter_submenu(Session& s, const ItemRecord& item) {
  Publics& p = s.pub;
  KILLARRAY(s);
  push_history(p.XMENUHIST, p.XITEMHIST, p.XCURRMENU.value, p.XCURRITEM.value);
  p.XCURRMENU = whole_number(item.SUBMENUNUM);
  p.XCURRITEM = whole_number(1);
}

// The arguments offered at the prompt: in network-run mode what this user
// typed last for the item, while its prompt and command are unchanged (else
// the item's own remembered arguments); otherwise the item's.
std::string offered_arguments(Session& s, const ItemRecord& item) {
  if (s.pub.NETWORKRUN && s.user_state) {
    if (auto mine = s.user_state->args_for(item.MENUNUMBER, item.ITEMNUMBER, item.ARGPROMPT,
                                           item.DOSCOMMAND))
      return *mine;
  }
  return item.LASTARGS;
}

// The argument entry: the typed text, or nullopt when the user backed out
// with Esc or the terminal's Ctrl-C. A text that could change what the command does is refused with
// a notice, and the user stays in the entry; so is a character with no form on this screen, at
// once.
std::optional<std::string> read_arguments(Session& s, const ItemRecord& item, int row) {
  Display& scr = s.rt.display;
  Gets& gets = s.rt.gets;
  const std::string prompt = alltrim(item.ARGPROMPT);
  const int length = static_cast<int>(prompt.size());
  const int left = 40 - length / 2;
  const int right = left + length - 1;
  gets.settings.delimiters = false;
  scr.set_cursor(true);
  colours(scr, s.pub.MMSTDCLR, s.pub.MMENHCLR);
  SUPERBOX(s, row, left, row + 1, right);
  scr.say(row, left, prompt);
  const std::string width = std::to_string(length);
  Value args(untrim(offered_arguments(s, item), kArgumentLength));
  std::string picture = "@K@S" + width;
  const bool escape = gets.settings.escape;
  gets.settings.escape = true;  // Esc backs out of the entry
  std::optional<std::string> result;
  for (;;) {
    gets.get(row + 1, left, args, "MLASTARGS", picture);
    const int key =
        gets.read({.ctrl_c_abandons = true, .foreign_char = [&s] { refuse_foreign_char(s); }});
    if (key == key::kEsc || gets.abandoned()) break;
    if (safe_arguments(args.chr())) {
      result = args.chr();
      break;
    }
    const std::string entry = scr.image();
    notice(s, 28, 51, std::string(kNotAllowed));
    scr.restore(entry);
    colours(scr, s.pub.MMSTDCLR, s.pub.MMENHCLR);
    picture = "@S" + width;  // back to editing what was typed, not replacing it
  }
  gets.settings.escape = escape;
  gets.settings.delimiters = true;
  return result;
}

void command_with_arguments(Session& s, int fromeditor, const ItemRecord& item, int row) {
  const auto typed = read_arguments(s, item, row);
  s.rt.display.set_cursor(false);
  s.rt.display.restore(s.pub.XSCRIMAGE);
  if (!typed) return;
  if (!s.pub.NETWORKRUN)
    remember_args(s.rt, *typed);
  else if (s.user_state)
    s.user_state->remember(item.MENUNUMBER, item.ITEMNUMBER, item.ARGPROMPT, item.DOSCOMMAND,
                           *typed);
  hand_off(s, fromeditor, args_batch(*typed), item.DOSCOMMAND);
}

void act_on_item(Session& s, int fromeditor) {
  s.rt.procs.line(kDisplaymenActOnItem);
  Publics& p = s.pub;
  Display& scr = s.rt.display;
  const int row = centerline(loaded_count(p), p.RELATIVEPO);
  POSITIONPT(s);
  const ItemRecord item = current_item(s.rt);
  p.XSCRIMAGE = scr.image();
  bool failed = false;
  if (fromeditor == kRunMode && !is_blank(item.PASSWORD)) {
    const std::optional<std::string> typed = PASSWORDBO(s, row, true);
    scr.restore(p.XSCRIMAGE);
    s.rt.gets.settings.delimiters = true;
    colours(scr, p.MSTDCLR, p.MENHCLR);
    if (!typed) return;  // closed with Ctrl-C: nothing runs, nothing to report
    failed = *typed != item.PASSWORD;
  }
  if (failed) {
    scr.restore(p.XSCRIMAGE);
    notice(s, 30, 47, "Incorrect password");
    return;
  }
  switch (item_kind(item.ITEMTYPE)) {
    case kCommandItem:
      if (fromeditor != kRunMode) return;
      if (is_blank(item.ARGPROMPT))
        hand_off(s, fromeditor, item.DOSCOMMAND);
      else
        command_with_arguments(s, fromeditor, item, row);
      return;
    case kSubmenuItem: enter_submenu(s, item); return;
    case kTextItem:
      if (fromeditor == kRunMode) show_text_item(s, item.DISPLAYTEX, item.DTWIDTH, item.DTLINES);
      return;
    default: return;
  }
}

}  // namespace

bool safe_arguments(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 32 || c == '<' || c == '>' || c == '|' || c == '&' || c == '^' || c == '%';
  });
}

int centerline(int count, int relativepo) { return 13 - std::min(10, count / 2) + relativepo; }

std::optional<std::string> PASSWORDBO(Session& s, int row, bool do_get) {
  ProcFrame frame(s.rt.procs, "PASSWORDBO");
  Display& scr = s.rt.display;
  const Publics& p = s.pub;
  Value password(std::string(10, ' '));
  if (p.COLORMON) {
    SUPERBOX(s, row, 27, row, 53, p.MMFRAMECLR);
    colours(scr, p.MMSTDCLR, (p.MMSTDCLR / 16) * 17);
  } else {
    SUPERBOX(s, row, 27, row, 51, p.MMFRAMECLR);
    colours(scr, p.MSTDCLR, 0);
  }
  s.rt.gets.settings.delimiters = false;
  GetOptions hidden;
  hidden.masked = true;
  if (do_get) {
    s.rt.gets.say_get(row, 28, "Enter password", password, "MPASSWORD", "", hidden);
    s.rt.gets.read({.ctrl_c_abandons = true});
    if (s.rt.gets.abandoned()) return std::nullopt;
  } else {
    scr.say(row, 28, "Enter password");
  }
  return untrim(password.chr(), 10);
}

void DISPLAYMEN(Session& s, int fromeditor, const PassHook& after_redisplay) {
  ProcFrame frame(s.rt.procs, "DISPLAYMEN");
  Publics& p = s.pub;
  for (;;) {
    frame.line(kDisplaymenRedisplay);
    REDISPLAY(s, fromeditor);
    // REDISPLAY ends with the picker, so LASTKEY() is the key that ended
    // the pick: Esc goes back a menu (or leaves at the top), Enter acts on
    // the item picked, and any other key shows the menu again. It is read
    // before the hook, which may read keys of its own.
    const int prev_key = s.rt.keyboard.lastkey();
    if (after_redisplay) after_redisplay();
    if (prev_key == key::kEsc) {
      if (whole(p.XCURRMENU) != 1)
        go_back(s);
      else if (p.XALLOWESC && fromeditor == kRunMode)
        leave_runner(s, fromeditor);
      continue;
    }
    if (prev_key == key::kEnter && loaded_count(p) != 0) act_on_item(s, fromeditor);
  }
}

}  // namespace qv
