// Boxes and prompts.
#include "screen/boxes.h"

#include "input/keywait.h"
#include "ui/display.h"

namespace qv {
namespace {

// Draws each box as a run of rectangles, blanking the area before its border goes on, so a growing
// frame leaves no trace of the smaller one. SUPERBOX runs EXPLODEBOX for the animation and then
// lays its own final frame over the result; CLEAR2324 and GETYES stand apart from both.
void clear(Display& scr, int t, int l, int b, int r) { scr.box(t, l, b, r, kClearFrame); }

}  // namespace

void EXPLODEBOX(Session& s, int t, int l, int b, int r) {
  Display& scr = s.rt.display;
  int halfwidth = (r - l) / 2 + l;
  // The sideways loop moves two columns a step, so the distance to l must be even for it to end on
  // l: with l 10 and r 37 the middle 23 becomes 22, and the last frame spans 10 to 37.
  if ((halfwidth - l) % 2 != 0) halfwidth -= 1;
  const int currentl = halfwidth;
  const int currentr = r - halfwidth + l;
  const int halfheight = (b - t) / 2 + t;
  for (int i = halfheight; i >= t; --i) {
    clear(scr, i + 1, currentl, b - i + t - 1, currentr);
    scr.single_border(i, currentl, b - i + t, currentr);
    scr.present_step();
  }
  for (int i = halfwidth; i >= l; i -= 2) {
    clear(scr, t, i + 2, b, r - i + l - 2);
    scr.double_border(t, i, b, r - i + l);
    scr.present_step();
  }
  clear(scr, t - 1, l - 3, b + 1, r + 3);
  scr.double_border(t, l, b, r);
  scr.present_step();
}

bool SUPERBOX(Session& s, int t, int l, int b, int r, std::optional<int> frame_attr) {
  Display& scr = s.rt.display;
  const uint8_t kept = scr.standard();
  scr.set_standard(frame_attr ? static_cast<uint8_t>(*frame_attr & 0xFF) : kept);
  if (s.pub.COLORMON) {
    EXPLODEBOX(s, t - 1, l - 2, b + 1, r + 2);
    clear(scr, t - 2, l - 5, b + 2, r + 5);
    scr.double_border(t - 1, l - 2, b + 1, r + 2);
    if (s.pub.SHADOWING) {
      // The blank margin ends at row b + 2 and column r + 5, so the shadow starts just past it.
      scr.setattr(b + 3, l - 3, b + 3, r + 7, kShadowAttr);
      scr.setattr(t - 1, r + 6, b + 3, r + 7, kShadowAttr);
    }
  } else {
    EXPLODEBOX(s, t + 1, l + 3, b - 1, r - 3);
    clear(scr, t - 1, l - 3, b + 1, r + 3);
    scr.box(t - 1, l - 2, b + 1, r + 2, std::string(kDoubleBorder) + " ");
  }
  scr.set_standard(kept);
  return true;
}

bool CLEAR2324(Session& s) {
  clear(s.rt.display, 23, 0, 24, 79);
  return true;
}

bool GETYES(Session& s) {
  s.rt.display.set_cursor(false);
  s.mouse.trap_free();
  s.rt.keyboard.clear();
  const int key = waitkey(s.rt.keyboard, 0);
  s.mouse.trap_set();
  const bool yes = key == 'Y' || key == 'y';
  s.rt.display.qqout(yes ? " Yes" : " No");
  return yes;
}

}  // namespace qv
