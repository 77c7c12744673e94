// What every procedure of the menu logic works with: the runtime and the
// public variables.
#pragma once

#include "runtime/runtime.h"
#include "store/publics.h"

namespace qv {

struct Session {
  Runtime& rt;
  Publics& pub;
};

// Caller modes of the procedures shared with the menu editor.
enum FromEditor { kRunMode = 0, kEditMode = 1, kRedrawOnlyMode = 2 };

}  // namespace qv
