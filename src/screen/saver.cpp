// The inactivity screen saver.
#include "screen/saver.h"

namespace qv {

// Saves the screen image and standard colour, then redraws the notice at a new place each time a
// ten-second key wait runs out, and restores both once a key arrives.
bool INACTIVITY(Session& s) {
  Display& scr = s.rt.display;
  Keyboard& kb = s.rt.keyboard;
  const std::string image = scr.image();
  const uint8_t kept = scr.standard();
  s.clock.stop();
  scr.cls(scr.current_attr());
  int top = 3;
  int left = 40;
  int key = kb.inkey();
  while (key == 0) {
    scr.set_standard(0);
    scr.cls(0);
    // The remainders keep the box on screen: top is at most 21 and left at most 49, so it reaches
    // row 24 and column 77 at the furthest.
    top = (top + 7) % 22;
    left = (left + 37) % 50;
    scr.set_standard(static_cast<uint8_t>(s.pub.MFRAMECLR));
    scr.box(top, left, top + 3, left + 28, std::string(kDoubleBorder) + " ");
    scr.set_standard(static_cast<uint8_t>(s.pub.MSTDCLR));
    scr.say(top + 1, left + 2, " Screen Saver Activated");
    scr.say(top + 2, left + 2, "Press Enter key to resume");
    key = kb.inkey(10.0);
  }
  scr.set_standard(kept);
  scr.restore(image);
  return false;
}

void define_inactivity(Session& s) {
  s.rt.registry.define("INACTIVITY", [&s](Args) { return Value(INACTIVITY(s)); });
}

}  // namespace qv
