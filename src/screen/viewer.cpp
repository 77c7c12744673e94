// The text item viewer.
#include "screen/viewer.h"

#include <algorithm>

#include "routines/arguments.h"
#include "runtime/bounded.h"
#include "screen/boxes.h"
#include "ui/memoedit.h"

namespace qv {
// Sizes a window from the item's stored width and line count, frames it with SUPERBOX and hands
// the text to memoedit, which calls back into MDISPFUNC for the footer.
TextWindow text_window(double dtwidth, double dtlines) {
  TextWindow w;
  const int lines = bounded_int(dtlines);
  w.maxwidth = std::min(bounded_int(dtwidth), 64);
  w.height = std::min(lines, 15);
  // The footer's width is applied after the cap, so it wins over a narrow item: width 30 with 20
  // lines becomes 40 wide, columns 20 to 59, rows 5 to 19.
  w.maxwidth = std::max(w.maxwidth, lines > 15 ? 40 : 25);
  // A text of no lines still gets one row to show nothing in.
  w.height = std::max(w.height, 1);
  w.top = 12 - w.height / 2;
  w.left = 40 - w.maxwidth / 2;
  w.bottom = w.top + w.height - 1;
  w.right = w.left + w.maxwidth - 1;
  return w;
}

int MDISPFUNC(Session& s, const TextWindow& w, double dtlines, int mode) {
  if (mode != memo::kStarting) return memo::kDefault;
  Display& scr = s.rt.display;
  const uint8_t kept = scr.standard();
  scr.set_standard(static_cast<uint8_t>(s.pub.MMFRAMECLR));
  if (dtlines > 15)
    scr.say(20, 20, kLongFooter);
  else
    scr.say(w.bottom + 1, 27, kShortFooter);
  scr.set_standard(kept);
  return memo::kDefault;
}

void show_text_item(Session& s, const std::string& text, double dtwidth, double dtlines) {
  const TextWindow w = text_window(dtwidth, dtlines);
  SUPERBOX(s, w.top, w.left, w.bottom, w.right, s.pub.MMFRAMECLR);
  s.rt.display.set_standard(static_cast<uint8_t>(s.pub.MMSTDCLR));
  // The callback holds w by reference; declared after w, it is destroyed before it.
  ScopedProcedure callback(s.rt.registry, "MDISPFUNC", [&s, &w, dtlines](Args a) {
    return Value::number(MDISPFUNC(s, w, dtlines, args::whole(a, 1)));
  });
  MemoeditRequest r;
  r.text = text;
  r.top = w.top;
  r.left = w.left;
  r.bottom = w.bottom;
  r.right = w.right;
  r.edit = false;
  r.callback = "mdispfunc";
  r.line_length = w.maxwidth;
  memoedit(s.rt.display, s.rt.keyboard, s.rt.registry, r);
}

}  // namespace qv
