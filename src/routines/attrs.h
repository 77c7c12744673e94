// Screen attribute and video routines: the colour slots as attribute
// numbers, recolouring a rectangle, clearing the screen, the meaning of bit
// 7, printing the screen. Each has a typed form and a frame form.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/platform.h"
#include "runtime/failure.h"
#include "runtime/registry.h"
#include "runtime/value.h"
#include "ui/display.h"

namespace qv {

// STANDARD / ENHANCED / UNSELECTED: with an attribute, the slot becomes its
// low eight bits; either way the result is the slot's attribute, and the
// current attribute is the standard colour's afterwards.
int standard_routine(Display& s, std::optional<int> attr);
int enhanced_routine(Display& s, std::optional<int> attr);
int unselected_routine(Display& s, std::optional<int> attr);
// SETATTR: a negative attribute means the current one; `fill` 0 keeps the
// cells' characters.
void setattr_routine(Display& s, int top, int left, int bottom, int right, int attr,
                     uint8_t fill = 0);
// CLS: a negative attribute means the current one; the fill character is
// the blank unless given (0 included).
void cls_routine(Display& s, int attr, std::optional<uint8_t> fill = std::nullopt);
// BLINKBIT(flag).
void blinkbit_routine(Display& s, bool blink);
// PRTSCR: prints the screen through the platform. When the printer fails,
// the procedure "print_error" of the registry is called with the name and
// line of the procedure running in `procs`; its result .F. discards the
// output, anything else tries again. Without such a procedure the output is
// discarded.
void prtscr_routine(Platform& p, const Display& s, const Registry& registry,
                    const ProcStack& procs);

// Frame forms.
Value STANDARD(Display& s, Args a);
Value ENHANCED(Display& s, Args a);
Value UNSELECTED(Display& s, Args a);
Value SETATTR(Display& s, Args a);
Value CLS(Display& s, Args a);
Value BLINKBIT(Display& s, Args a);
Value PRTSCR(Platform& p, const Display& s, const Registry& registry, const ProcStack& procs,
             Args a);
// ISCOLOR(): whether the display shows colours.
Value ISCOLOR(const Display& s, Args a);

}  // namespace qv
