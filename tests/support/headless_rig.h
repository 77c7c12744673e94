// A screen runtime on the headless platform for tests: the platform, the
// screen, a registry and the keyboard wired as the runtime wires them.
#pragma once

#include <string>

#include "platform/headless.h"
#include "runtime/registry.h"
#include "ui/display.h"
#include "ui/keyboard.h"

namespace qv::test {

struct HeadlessRig {
  explicit HeadlessRig(int rows = 25, int cols = 80) : platform(rows, cols) {}

  // Row `r` of the screen buffer as UTF-8 text, and `len` cells of it.
  std::string row(int r) const { return display.buffer().row_utf8(r); }
  std::string text(int r, int c, int len) const { return display.buffer().text_utf8(r, c, len); }
  uint8_t attr(int r, int c) const { return display.buffer().attr(r, c); }

  HeadlessPlatform platform;
  Display display{platform};
  Registry registry;
  ProcStack procs;
  Keyboard keyboard{platform, display, registry, procs};
};

}  // namespace qv::test
