// Screen attribute and video routines.
#include "routines/attrs.h"

#include "routines/frame.h"
#include "runtime/failure.h"

namespace qv {
namespace {

uint8_t low8(int v) {
  return static_cast<uint8_t>(v & 0xFF);
}

int slot_routine(Screen& s, ColorSlot slot, std::optional<int> attr) {
  if (attr) {
    switch (slot) {
      case ColorSlot::kStandard:
        s.set_standard(low8(*attr));
        break;
      case ColorSlot::kEnhanced:
        s.set_enhanced(low8(*attr));
        break;
      case ColorSlot::kUnselected:
        s.set_unselected(low8(*attr));
        break;
    }
  }
  s.select(slot);
  const int result = s.current_attr();
  s.select(ColorSlot::kStandard);
  return result;
}

// Exactly one argument sets the slot; none or several only report it.
std::optional<int> slot_arg(Args a) {
  if (a.size() != 1) return std::nullopt;
  return frame::whole(a, 1);
}

}  // namespace

int standard_routine(Screen& s, std::optional<int> attr) {
  return slot_routine(s, ColorSlot::kStandard, attr);
}
int enhanced_routine(Screen& s, std::optional<int> attr) {
  return slot_routine(s, ColorSlot::kEnhanced, attr);
}
int unselected_routine(Screen& s, std::optional<int> attr) {
  return slot_routine(s, ColorSlot::kUnselected, attr);
}

void setattr_routine(Screen& s, int top, int left, int bottom, int right, int attr, uint8_t fill) {
  s.setattr(top, left, bottom, right, attr < 0 ? s.current_attr() : low8(attr), fill);
}

void cls_routine(Screen& s, int attr, std::optional<uint8_t> fill) {
  s.cls(attr < 0 ? s.current_attr() : low8(attr), fill.value_or(' '));
}

void blinkbit_routine(Screen& s, bool blink) {
  s.set_blink(blink);
}

void prtscr_routine(Platform& p, const Screen& s, const Registry& registry) {
  while (!p.print_screen(s.buffer())) {
    const Procedure* handler = registry.find("print_error");
    if (!handler) return;
    const Value args[] = {Value(ProcFrame::current_name()),
                          Value::number(ProcFrame::current_line())};
    const Value r = (*handler)(Args(args));
    if (r.is_logical() && !r.logical()) return;
  }
}

Value STANDARD(Screen& s, Args a) {
  return frame::number(standard_routine(s, slot_arg(a)));
}
Value ENHANCED(Screen& s, Args a) {
  return frame::number(enhanced_routine(s, slot_arg(a)));
}
Value UNSELECTED(Screen& s, Args a) {
  return frame::number(unselected_routine(s, slot_arg(a)));
}

Value SETATTR(Screen& s, Args a) {
  const uint8_t fill = a.size() >= 6 ? frame::first_char(a, 6) : 0;
  setattr_routine(s, frame::whole(a, 1), frame::whole(a, 2), frame::whole(a, 3), frame::whole(a, 4),
                  frame::whole(a, 5), fill);
  return frame::none();
}

Value CLS(Screen& s, Args a) {
  const int attr = a.size() >= 1 ? frame::whole(a, 1) : -1;
  std::optional<uint8_t> fill;
  if (a.size() >= 2) fill = frame::first_char(a, 2);
  cls_routine(s, attr, fill);
  return frame::none();
}

Value BLINKBIT(Screen& s, Args a) {
  blinkbit_routine(s, frame::flag(a, 1));
  return frame::none();
}

Value PRTSCR(Platform& p, const Screen& s, const Registry& registry, Args) {
  prtscr_routine(p, s, registry);
  return frame::none();
}

Value ISCOLOR(const Screen& s, Args) {
  return Value(s.is_color());
}

}  // namespace qv
