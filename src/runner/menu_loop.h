// DISPLAYMEN: the runner's main loop. Each pass redraws the screen and runs
// the picker on the current menu, then acts on the key that ended it: Esc
// goes back one menu (or leaves at the top menu), Enter acts on the
// highlighted item — its password first, then by its kind a command handed
// to the driver, a submenu, or a text shown in the viewer.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "store/session.h"

namespace qv {

// Called on each pass after the redraw, before the loop acts on the key
// that ended the picker: the menu editor runs its commands from here.
using PassHook = std::function<void()>;

// Never returns in run mode: the program ends inside it, by a hand-off. The
// menu editor ends it by ending the program from `after_redisplay`.
[[noreturn]] void DISPLAYMEN(Session& s, int fromeditor, const PassHook& after_redisplay = {});

// PASSWORDBO: the password box at `row`; what was typed, 10 characters,
// blank-padded, or nullopt when the user closed the box with the terminal's
// Ctrl-C. Nothing typed ever reaches the screen.
std::optional<std::string> PASSWORDBO(Session& s, int row, bool do_get);

// Whether a typed argument text may go into a batch file: none of the
// characters with which a command interpreter redirects, pipes, chains or
// expands (< > | & ^ %), and no byte below 32.
bool safe_arguments(std::string_view text);

// The row of the password box and the argument prompt for the highlighted
// item of a menu of `count` items.
int centerline(int count, int relativepo);

}  // namespace qv
