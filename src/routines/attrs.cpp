// Screen attribute and video routines.
#include "routines/attrs.h"

#include "routines/arguments.h"

namespace qv {
namespace {

uint8_t low8(int v) { return static_cast<uint8_t>(v & 0xFF); }

// Sets the slot when an attribute is given, then reads it back through the display's selection.
// Both steps share the display's state, so their order matters.
int slot_routine(Display& s, ColorSlot slot, std::optional<int> attr) {
  if (attr) {
    switch (slot) {
      case ColorSlot::kStandard: s.set_standard(low8(*attr)); break;
      case ColorSlot::kEnhanced: s.set_enhanced(low8(*attr)); break;
      case ColorSlot::kUnselected: s.set_unselected(low8(*attr)); break;
    }
  }
  // current_attr() is read for the selected slot, so the selection has to come before it; the
  // standard slot is selected again before returning, whatever was selected on entry.
  s.select(slot);
  const int result = s.current_attr();
  s.select(ColorSlot::kStandard);
  return result;
}

// Exactly one argument sets the slot; none or several only report it.
std::optional<int> slot_arg(Args a) {
  // A lone argument that is no number reads as 0 and so sets the slot to 0. Negative numbers have
  // no special meaning here: -1 becomes 255.
  if (a.size() != 1) return std::nullopt;
  return args::whole(a, 1);
}

}  // namespace

int standard_routine(Display& s, std::optional<int> attr) {
  return slot_routine(s, ColorSlot::kStandard, attr);
}
int enhanced_routine(Display& s, std::optional<int> attr) {
  return slot_routine(s, ColorSlot::kEnhanced, attr);
}
int unselected_routine(Display& s, std::optional<int> attr) {
  return slot_routine(s, ColorSlot::kUnselected, attr);
}

void setattr_routine(Display& s, int top, int left, int bottom, int right, int attr, uint8_t fill) {
  // The sign is tested before the cut to eight bits; afterwards -1 would be 255 and look like a
  // real attribute.
  s.setattr(top, left, bottom, right, attr < 0 ? s.current_attr() : low8(attr), fill);
}

void cls_routine(Display& s, int attr, std::optional<uint8_t> fill) {
  s.cls(attr < 0 ? s.current_attr() : low8(attr), fill.value_or(' '));
}

void blinkbit_routine(Display& s, bool blink) { s.set_blink(blink); }

void prtscr_routine(Platform& p, const Display& s, const Registry& registry,
                    const ProcStack& procs) {
  // Ends when the print succeeds, no handler is registered, or the handler answers .F.; there is
  // no limit on the tries. The handler is looked up after every failure, so a change in the
  // registry counts from the next one.
  while (!p.print_screen(s.buffer())) {
    const Procedure* handler = registry.find("print_error");
    if (!handler) return;
    const ProcStack::Place printing = procs.current();
    const Value args[] = {Value(printing.name), Value::number(printing.line)};
    const Value r = (*handler)(Args(args));
    // Only a logical .F. gives up. A handler that returns 0, "" or another non-logical value
    // causes another try.
    if (r.is_logical() && !r.logical()) return;
  }
}

Value STANDARD(Display& s, Args a) { return args::number(standard_routine(s, slot_arg(a))); }
Value ENHANCED(Display& s, Args a) { return args::number(enhanced_routine(s, slot_arg(a))); }
Value UNSELECTED(Display& s, Args a) { return args::number(unselected_routine(s, slot_arg(a))); }

Value SETATTR(Display& s, Args a) {
  // A missing, empty or non-string sixth argument all end as 0, which leaves the characters alone.
  const uint8_t fill = a.size() >= 6 ? args::first_char(a, 6) : 0;
  setattr_routine(s, args::whole(a, 1), args::whole(a, 2), args::whole(a, 3), args::whole(a, 4),
                  args::whole(a, 5), fill);
  return args::none();
}

Value CLS(Display& s, Args a) {
  // Only a missing argument stands for the current attribute; one of the wrong kind reads as 0 and
  // clears with attribute 0.
  const int attr = a.size() >= 1 ? args::whole(a, 1) : -1;
  std::optional<uint8_t> fill;
  // The optional keeps "not passed" apart from a passed "", which fills with character 0 instead
  // of the blank.
  if (a.size() >= 2) fill = args::first_char(a, 2);
  cls_routine(s, attr, fill);
  return args::none();
}

Value BLINKBIT(Display& s, Args a) {
  blinkbit_routine(s, args::flag(a, 1));
  return args::none();
}

Value PRTSCR(Platform& p, const Display& s, const Registry& registry, const ProcStack& procs,
             Args) {
  prtscr_routine(p, s, registry, procs);
  return args::none();
}

Value ISCOLOR(const Display& s, Args) { return Value(s.is_color()); }

}  // namespace qv
