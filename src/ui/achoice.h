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
// the modes and replies below, as their numbers.
#pragma once

#include <optional>
#include <string_view>

#include "runtime/registry.h"
#include "runtime/value.h"
#include "ui/display.h"
#include "ui/keyboard.h"

namespace qv {

// Why the picker calls its callback (the first argument).
enum class AchoiceMode {
  kIdle = 0,       // the keys so far are handled and none is waiting
  kTop = 1,        // a try to move above the first selectable item
  kBottom = 2,     // a try to move below the last selectable item
  kException = 3,  // a key the picker does not handle itself (see LASTKEY())
  kEmpty = 4,      // no selectable item: called once, then the picker returns 0
};

// What the callback's number tells the picker to do.
enum class AchoiceReply {
  kAbort = 0,     // leave without a pick
  kSelect = 1,    // pick the current element
  kContinue = 2,  // go on; also what any other number means
  kGoto = 3,      // move to the next selectable item that begins with the
                  // last key's character (ignoring case), then go on
};

// The reply a callback's number stands for.
AchoiceReply achoice_reply(int number);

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
