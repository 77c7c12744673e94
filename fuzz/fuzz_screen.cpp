// Fuzz target: the box, SAY, SETATTR, CLS and clear-region entry points with
// arbitrary coordinates, frame strings and texts, on 25-, 43- and 50-row
// screens. Nothing may be written outside the screen buffer (ASan watches)
// and the buffer keeps its size.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "routines/attrs.h"
#include "ui/display.h"

namespace {

struct Reader {
  const uint8_t* p;
  size_t n;
  int32_t i32() {
    int32_t v = 0;
    const size_t k = n < 4 ? n : 4;
    std::memcpy(&v, p, k);
    p += k, n -= k;
    return v;
  }
  // Small numbers near the screen's edges are the interesting ones; a few
  // bits choose between those and any 32-bit value.
  int coord() {
    const int32_t v = i32();
    return (v & 3) == 0 ? v : (v >> 2) % 120 - 20;
  }
  std::string text() {
    const size_t len = n == 0 ? 0 : p[0] % 24;
    ++p, n = n == 0 ? 0 : n - 1;
    const size_t k = len < n ? len : n;
    std::string s(reinterpret_cast<const char*>(p), k);
    p += k, n -= k;
    return s;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const int kRows[] = {25, 43, 50};
  qv::HeadlessPlatform platform(kRows[data[0] % 3], 80);
  qv::Display screen(platform);
  Reader in{data + 1, size - 1};
  while (in.n > 0) {
    const int op = in.i32() & 7;
    const int t = in.coord(), l = in.coord(), b = in.coord(), r = in.coord();
    switch (op) {
      case 0: screen.box(t, l, b, r, in.text()); break;
      case 1: screen.say(t, l, in.text()); break;
      case 2:
        qv::setattr_routine(screen, t, l, b, r, in.i32(), static_cast<uint8_t>(in.i32()));
        break;
      case 3: screen.clear_region(t, l, b, r); break;
      case 4: qv::cls_routine(screen, t, static_cast<uint8_t>(l)); break;
      case 5: screen.single_border(t, l, b, r); break;
      case 6: screen.move_cursor(t, l), screen.qqout(in.text()); break;
      default: screen.restore(qv::Value(in.text())); break;
    }
  }
  if (screen.image().size() != static_cast<size_t>(2 * screen.rows() * screen.cols()))
    __builtin_trap();
  return 0;
}
