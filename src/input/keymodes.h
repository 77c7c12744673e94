// Key modes: KEYS puts the keyboard and the mouse into one of the named
// modes "RUN", "CALLS", "INFO" and "ESCAPE" (which keys call a procedure,
// what F2 types, which keys mouse motion gives); ESCAPER is the hot-key
// procedure of the mode "INFO".
//
// Mode names compare as the menu logic compares texts: a TYPE that begins
// with a mode's name selects that mode. The menu editor's command menu,
// COMMANDMEN, is bound by name only; the runner has no such procedure, and a
// key bound to it then reaches the waits as an ordinary key.
#pragma once

#include <string_view>

#include "input/mouse.h"
#include "runtime/registry.h"
#include "runtime/value.h"
#include "ui/keyboard.h"

namespace qv {

inline constexpr int kCtrlQKey = 17;
inline constexpr int kSlashKey = 47;

// KEYS(TYPE): F2 types Enter in every mode; then the bindings and, with a
// mouse, MOUSETRAP(3, ...), M_TRAPSET() and M_TRAPFEED(feedrate). Returns
// true.
bool keys_mode(Keyboard& kb, MouseTranslator& mouse, std::string_view type, int feedrate);
// ESCAPER: Esc and then Ctrl-Q into the type-ahead.
void escaper(Keyboard& kb);
// Defines ESCAPER in the registry, so that the mode "INFO" finds it.
void define_key_mode_procedures(Registry& registry, Keyboard& kb);

}  // namespace qv
