// Key waiting and keystroke stuffing: WAITKEY waits for a key with or
// without a time limit (hot keys run meanwhile), STRSTUFF puts characters
// into the type-ahead as if typed, TIMEOUT sets up the idle timer. Each has a
// typed form and a frame form.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/registry.h"
#include "runtime/value.h"
#include "ui/keyboard.h"

namespace qv {

// WAITKEY: without `ticks` one step (the key waiting, or 0 at once); with 0
// waits until a key comes; with n waits at most n ticks (n taken as an
// unsigned 16-bit count). A key bound as a hot key runs its procedure and
// is not returned. LASTKEY() becomes the result (0 when none was read).
int waitkey(Keyboard& kb, std::optional<int> ticks);
// STRSTUFF: each character of `text` as a key behind the waiting ones;
// characters that find the type-ahead full are dropped.
void strstuff(Keyboard& kb, std::string_view text);
// TIMEOUT: idle time in ticks (32 bits), the expression (3 characters or
// fewer switch the timer off) and, when given, the key added after an
// expression result of .F. (0 for none).
void timeout(Keyboard& kb, int32_t ticks, std::string_view expression, std::optional<int> key);

// Frame forms: WAITKEY([ticks]), STRSTUFF(text), TIMEOUT(ticks, expression [, key]).
Value WAITKEY(Keyboard& kb, Args a);
Value STRSTUFF(Keyboard& kb, Args a);
Value TIMEOUT(Keyboard& kb, Args a);

}  // namespace qv
