// A screen runtime on the headless platform for tests: the platform, the
// screen, a registry and the keyboard wired as the runtime wires them.
#pragma once

#include <string>

#include "platform/headless.h"
#include "runtime/keyboard.h"
#include "runtime/registry.h"
#include "runtime/screen.h"

namespace qv::test {

struct HeadlessRig {
  explicit HeadlessRig(int rows = 25, int cols = 80) : platform(rows, cols) {}

  // Row `r` of the screen buffer as UTF-8 text, and `len` cells of it.
  std::string row(int r) const { return screen.buffer().row_utf8(r); }
  std::string text(int r, int c, int len) const { return screen.buffer().text_utf8(r, c, len); }
  uint8_t attr(int r, int c) const { return screen.buffer().attr(r, c); }

  HeadlessPlatform platform;
  Screen screen{platform};
  Registry registry;
  Keyboard keyboard{platform, screen, registry};
};

}  // namespace qv::test
