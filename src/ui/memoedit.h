// MEMOEDIT, the text viewer and editor: shows a text in a window, wrapped at
// a line length, and lets the user scroll through it or, in edit mode,
// change it.
//
// Keys of the viewer's own set act at once: the cursor and paging keys
// (Home, End, PgUp, PgDn, Ctrl-PgUp, Ctrl-PgDn, Ctrl-Home, Up, Down, Left,
// Right), Enter, Tab, Del, Backspace and printable characters (which change
// the text only in edit mode). When the keyboard is empty after such a key
// the callback is called once with mode 0. Every other key (Esc, Ctrl-W,
// Ins, function keys, ...) first goes to the callback with mode 1 (text
// unchanged so far) or 2 (changed); its result 0 lets the key take its
// normal action, any other result is performed as if that key had been
// pressed. Esc leaves (the text as passed in), Ctrl-W leaves (the changed
// text in edit mode), Ins toggles insert mode. Before the first key the
// callback is called with mode 3 until it returns something other than 22
// (toggle insert), 34 (toggle word wrap) or 35 (toggle scrolling). The
// callback, found by name in the registry, gets (mode, display line from 1,
// column from 0) and returns a number.
//
// With scrolling on (the start state in view mode) the cursor keys move the
// text in the window: Up and Down by a line, PgUp and PgDn by a window
// height, Ctrl-PgUp and Ctrl-PgDn to the start and the end, Left and Right
// sideways. With scrolling off they move the cursor and the window follows.
// Word wrap is display-only: the text keeps its own line breaks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/registry.h"
#include "runtime/value.h"
#include "ui/display.h"
#include "ui/keyboard.h"

namespace qv {

// The modes the callback is called with, and the replies it may give
// besides a key code to act as.
namespace memo {
inline constexpr int kIdle = 0;           // after a key of the viewer's own set
inline constexpr int kKeyUnchanged = 1;   // another key, the text unchanged so far
inline constexpr int kKeyChanged = 2;     // another key, the text changed
inline constexpr int kStarting = 3;       // before the first key, until a plain reply
inline constexpr int kDefault = 0;        // reply: the key's normal action
inline constexpr int kToggleInsert = 22;  // reply: insert mode on or off
inline constexpr int kToggleWrap = 34;    // reply: word wrap on or off
inline constexpr int kToggleScroll = 35;  // reply: scrolling on or off
}  // namespace memo

struct MemoeditRequest {
  std::string_view text;
  int top = 0;
  int left = 0;
  std::optional<int> bottom;  // default: the last row
  std::optional<int> right;   // default: the last column
  bool edit = true;
  std::string_view callback;
  std::optional<int> line_length;  // 5 to 254; default: window width - 1
  int tab_width = 4;
};

// The changed text after Ctrl-W in edit mode; otherwise the text as passed.
std::string memoedit(Display& screen, Keyboard& keyboard, const Registry& registry,
                     const MemoeditRequest& r);

}  // namespace qv
