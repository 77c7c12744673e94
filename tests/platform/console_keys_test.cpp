// Console key events to runtime key codes: the same codes the terminal's
// decoder gives for the same keys.
#include "platform/console/console_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys.h"

namespace qv::console {
namespace {

constexpr uint32_t kCtrl = state::kLeftCtrl;
constexpr uint32_t kRCtrl = state::kRightCtrl;
constexpr uint32_t kAlt = state::kLeftAlt;
constexpr uint32_t kShift = state::kShift;
constexpr uint32_t kAltGr = state::kRightAlt | state::kLeftCtrl;
constexpr uint32_t kExt = state::kEnhanced;

struct KeyCase {
  const char* name;
  uint16_t vk;
  char16_t ch;
  uint32_t control;
  int want;
};

KeyRecord down(uint16_t v, char16_t ch, uint32_t control) {
  KeyRecord r;
  r.virtual_key = v;
  r.ch = ch;
  r.control = control;
  return r;
}

TEST(ConsoleKeys, TranslatesKeysAsTheTerminalDoes) {
  const KeyCase cases[] = {
      // Cursor and editing keys, from either block; Shift changes nothing.
      {"Up", vk::kUp, 0, kExt, key::kUp},
      {"Down", vk::kDown, 0, kExt, key::kDown},
      {"Left", vk::kLeft, 0, kExt, key::kLeft},
      {"Right", vk::kRight, 0, kExt, key::kRight},
      {"Home", vk::kHome, 0, kExt, key::kHome},
      {"End", vk::kEnd, 0, kExt, key::kEnd},
      {"PgUp", vk::kPrior, 0, kExt, key::kPgUp},
      {"PgDn", vk::kNext, 0, kExt, key::kPgDn},
      {"Ins", vk::kInsert, 0, kExt, key::kIns},
      {"Del", vk::kDelete, 0, kExt, key::kDel},
      {"keypad Home, Num Lock off", vk::kHome, 0, 0, key::kHome},
      {"Shift-Up", vk::kUp, 0, kShift | kExt, key::kUp},
      // Ctrl forms that the PC has; the others give nothing.
      {"Ctrl-Left", vk::kLeft, 0, kCtrl | kExt, key::kCtrlLeft},
      {"Ctrl-Right", vk::kRight, 0, kRCtrl | kExt, key::kCtrlRight},
      {"Ctrl-Home", vk::kHome, 0, kCtrl, key::kCtrlHome},
      {"Ctrl-End", vk::kEnd, 0, kCtrl, key::kCtrlEnd},
      {"Ctrl-PgUp", vk::kPrior, 0, kCtrl, key::kCtrlPgUp},
      {"Ctrl-PgDn", vk::kNext, 0, kCtrl, key::kCtrlPgDn},
      {"Ctrl-Up", vk::kUp, 0, kCtrl, 0},
      {"Ctrl-Del", vk::kDelete, 0, kCtrl, 0},
      {"Alt-Left", vk::kLeft, 0, kAlt, 0},
      // Function keys and their Shift, Ctrl and Alt forms.
      {"F1", vk::kF1, 0, 0, key::kF1},
      {"F2", vk::kF1 + 1, 0, 0, key::function_key(2)},
      {"F10", vk::kF1 + 9, 0, 0, key::function_key(10)},
      {"F11", vk::kF1 + 10, 0, 0, key::kF11},
      {"F12", vk::kF12, 0, 0, key::kF12},
      {"Shift-F3", vk::kF1 + 2, 0, kShift, key::shift_function_key(3)},
      {"Ctrl-F5", vk::kF1 + 4, 0, kCtrl, key::ctrl_function_key(5)},
      {"Alt-F10", vk::kF1 + 9, 0, kAlt, key::alt_function_key(10)},
      {"Ctrl-F12", vk::kF12, 0, kCtrl, key::kCtrlF12},
      {"Alt-F11", vk::kF1 + 10, 0, kAlt, 0},
      // Enter, Esc, Backspace and Tab whatever the character field says.
      {"Enter", vk::kReturn, u'\r', 0, key::kEnter},
      {"keypad Enter", vk::kReturn, u'\r', kExt, key::kEnter},
      {"Ctrl-Enter", vk::kReturn, u'\n', kCtrl, key::kEnter},
      {"Esc", vk::kEscape, 27, 0, key::kEsc},
      {"Backspace", vk::kBack, 8, 0, key::kBackspace},
      {"Ctrl-Backspace", vk::kBack, 0x7F, kCtrl, key::kBackspace},
      {"Tab", vk::kTab, u'\t', 0, key::kTab},
      {"Ctrl-Tab", vk::kTab, u'\t', kCtrl, key::kTab},
      {"Shift-Tab", vk::kTab, u'\t', kShift, 0},
      {"Alt-Enter", vk::kReturn, u'\r', kAlt, 0},
      // Characters.
      {"a", 'A', u'a', 0, 'a'},
      {"Shift-a", 'A', u'A', kShift, 'A'},
      {"keypad 7, Num Lock on", 0x67, u'7', 0, '7'},
      {"e acute", 0xDE, u'\u00E9', 0, 0x82},
      {"pound sign", '3', u'\u00A3', kShift, 0x9C},
      {"euro sign: no CP437 byte", 'E', u'\u20AC', kAltGr, 0},
      {"CP437 byte below 128 would act", 'X', u'\u263A', 0, 0},
      {"a high surrogate", 'X', char16_t{0xD83D}, 0, 0},
      // Ctrl with a letter gives the control code; Ctrl-C the terminal's.
      {"Ctrl-A", 'A', 1, kCtrl, key::kCtrlA},
      {"Ctrl-W", 'W', 23, kCtrl, key::kCtrlW},
      {"Ctrl-C", 'C', 3, kCtrl, key::kTerminalCtrlC},
      {"Ctrl-2 types nothing", '2', 0, kCtrl, 0},
      // Alt with a character gives nothing; AltGr (Ctrl and Alt) types it.
      {"Alt-x", 'X', u'x', kAlt, 0},
      {"AltGr-Q types @", 'Q', u'@', kAltGr, '@'},
      {"AltGr-8 types [", '8', u'[', kAltGr, '['},
      // Modifiers alone.
      {"Shift alone", 0x10, 0, kShift, 0},
      {"Ctrl alone", 0x11, 0, kCtrl, 0},
      {"Alt alone", vk::kMenu, 0, kAlt, 0},
  };
  for (const KeyCase& c : cases) EXPECT_EQ(key_code(down(c.vk, c.ch, c.control)), c.want) << c.name;
}

TEST(ConsoleKeys, ReleasesGiveNothingButAnAltKeypadCharacter) {
  KeyRecord up = down('A', u'a', 0);
  up.down = false;
  EXPECT_EQ(key_code(up), 0);
  // Alt held while 1, 3, 0 are typed on the keypad: the character comes
  // with Alt's release.
  KeyRecord alt_up = down(vk::kMenu, u'\u00E9', 0);
  alt_up.down = false;
  EXPECT_EQ(key_code(alt_up), 0x82);
  alt_up.ch = 0;
  EXPECT_EQ(key_code(alt_up), 0);
}

TEST(ConsoleKeys, RepeatsComeOutAsManyKeysUpToTheLimit) {
  std::vector<int> out;
  KeyRecord r = down(vk::kDown, 0, kExt);
  r.repeat = 3;
  translate(r, out, 10);
  EXPECT_EQ(out, (std::vector<int>{key::kDown, key::kDown, key::kDown}));
  r.repeat = 0;  // a count of 0 still stands for one press
  translate(r, out, 10);
  EXPECT_EQ(out.size(), 4u);
  r.repeat = 50;
  translate(r, out, 10);
  EXPECT_EQ(out.size(), 10u);
  translate(down(0x10, 0, kShift), out, 20);
  EXPECT_EQ(out.size(), 10u);
}

}  // namespace
}  // namespace qv::console
