// Console key events to runtime key codes.
#include "platform/console/console_keys.h"

#include "platform/cp437.h"
#include "platform/keys.h"

namespace qv::console {
namespace {

bool alt_held(uint32_t control) { return (control & (state::kLeftAlt | state::kRightAlt)) != 0; }
bool ctrl_held(uint32_t control) { return (control & (state::kLeftCtrl | state::kRightCtrl)) != 0; }
bool shift_held(uint32_t control) { return (control & state::kShift) != 0; }

// F1 .. F12 with their modifiers, as the terminal maps them.
int function_code(int n, uint32_t control) {
  if (alt_held(control)) return n <= 10 ? key::alt_function_key(n) : 0;
  if (ctrl_held(control))
    return n <= 10 ? key::ctrl_function_key(n) : n == 11 ? key::kCtrlF11 : key::kCtrlF12;
  if (shift_held(control))
    return n <= 10 ? key::shift_function_key(n) : n == 11 ? key::kShiftF11 : key::kShiftF12;
  return n <= 10 ? key::function_key(n) : n == 11 ? key::kF11 : key::kF12;
}

// The cursor and editing keys with Ctrl: the codes the PC has, else none.
int ctrl_cursor_code(uint16_t v) {
  switch (v) {
    case vk::kLeft: return key::kCtrlLeft;
    case vk::kRight: return key::kCtrlRight;
    case vk::kHome: return key::kCtrlHome;
    case vk::kEnd: return key::kCtrlEnd;
    case vk::kPrior: return key::kCtrlPgUp;
    case vk::kNext: return key::kCtrlPgDn;
    default: return 0;
  }
}

// The cursor and editing keys: their code, -1 when `v` is none of them.
int cursor_code(uint16_t v, uint32_t control) {
  int plain = -1;
  switch (v) {
    case vk::kUp: plain = key::kUp; break;
    case vk::kDown: plain = key::kDown; break;
    case vk::kLeft: plain = key::kLeft; break;
    case vk::kRight: plain = key::kRight; break;
    case vk::kHome: plain = key::kHome; break;
    case vk::kEnd: plain = key::kEnd; break;
    case vk::kPrior: plain = key::kPgUp; break;
    case vk::kNext: plain = key::kPgDn; break;
    case vk::kInsert: plain = key::kIns; break;
    case vk::kDelete: plain = key::kDel; break;
    default: return -1;
  }
  if (alt_held(control)) return 0;
  if (ctrl_held(control)) return ctrl_cursor_code(v);
  return plain;
}

// A typed UTF-16 unit: control codes as the terminal's bytes give them,
// ASCII as itself, other characters as their CP437 byte when that is above
// 127 (a CP437 byte below 128 would act as an editing key). Surrogates
// stand for characters outside CP437.
int character_code(char16_t ch) {
  if (ch == 0) return 0;
  if (ch == 3) return key::kTerminalCtrlC;
  if (ch == 0x7F) return key::kBackspace;
  if (ch < 0x80) return ch;
  if (ch >= 0xD800 && ch <= 0xDFFF) return 0;
  const auto b = cp437::from_unicode(ch);
  return b && *b >= 0x80 ? *b : 0;
}

// Keys that mean the same whatever the character field says.
int named_key_code(uint16_t v, uint32_t control) {
  switch (v) {
    case vk::kReturn: return key::kEnter;
    case vk::kEscape: return key::kEsc;
    case vk::kBack: return key::kBackspace;
    // Shift-Tab has no code on the PC's keyboard map; Ctrl-Tab is Tab.
    case vk::kTab: return shift_held(control) ? 0 : key::kTab;
    default: return -1;
  }
}

}  // namespace

int key_code(const KeyRecord& r) {
  // A character composed with Alt and the keypad arrives with Alt's release.
  if (!r.down) return r.virtual_key == vk::kMenu ? character_code(r.ch) : 0;
  const uint16_t v = r.virtual_key;
  if (v >= vk::kF1 && v <= vk::kF12) return function_code(v - vk::kF1 + 1, r.control);
  if (const int c = cursor_code(v, r.control); c >= 0) return c;
  const bool alt = alt_held(r.control);
  const bool altgr = alt && ctrl_held(r.control) && r.ch >= 0x20;
  if (alt && !altgr) return 0;
  if (const int c = named_key_code(v, r.control); c >= 0) return c;
  return character_code(r.ch);
}

void translate(const KeyRecord& r, std::vector<int>& out, size_t limit) {
  const int code = key_code(r);
  if (code == 0) return;
  const int repeat = r.repeat == 0 ? 1 : r.repeat;
  for (int i = 0; i < repeat && out.size() < limit; ++i) out.push_back(code);
}

}  // namespace qv::console
