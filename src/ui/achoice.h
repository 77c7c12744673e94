// ACHOICE, the list picker: shows the items of an array in a window and lets
// the user move through them and pick one, steered by a callback.
//
// The window shows one item per row, cut or padded to its width; selectable
// items in the standard colour, the others in the unselected colour, the
// current item in the enhanced colour while the picker waits for a key. Keys
// come through the keyboard's key service, so hot keys and function-key
// texts work while it waits. The callback is a procedure of the registry,
// found by name when the picker starts (none when the name finds nothing),
// called with (mode, current element, window row) and returning a number:
//   modes  0 idle, 1 tried to move above the first selectable item, 2 below
//          the last, 3 a key the picker does not handle (see LASTKEY()), 4 no
//          selectable item;
//   return 0 leave without a pick, 1 pick the current element, 2 go on (also
//          for any other value), 3 jump to the next selectable item that
//          begins with the last key's character.
#pragma once

#include <optional>
#include <string_view>

#include "runtime/registry.h"
#include "runtime/value.h"
#include "ui/display.h"
#include "ui/keyboard.h"

namespace qv {

struct AchoiceRequest {
  int top = 0;
  int left = 0;
  std::optional<int> bottom;  // default: the last screen row
  std::optional<int> right;   // default: the last screen column
  // The items: the elements up to, not including, the first that is not a
  // character string or is empty.
  const ValueArray* items = nullptr;
  // Undefined: all selectable; a logical: all items that flag; an array: one
  // flag per item (a logical directly; a character element is an expression:
  // ".T."/".F." or a call of a registered procedure, whose result counts as
  // the flag; any other element counts as true).
  Value selectable;
  std::string_view callback;
  int initial = 0;      // 0: the first selectable item
  int initial_row = 0;  // window row of the initial element
};

// Returns the picked element (from 1), or 0 when the picker was left without
// a pick, and at once when the list is empty or holds no selectable item.
int achoice(Display& screen, Keyboard& keyboard, const Registry& registry, const AchoiceRequest& r);

}  // namespace qv
