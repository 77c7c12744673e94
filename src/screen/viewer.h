// The text item viewer: the box a display-text item is shown in, and the
// viewer's callback MDISPFUNC, which writes the footer once at the start.
//
// The box is at most 64 columns wide and 15 rows high, and at least as wide
// as its footer: "<Press Esc when finished>" (25), or for a text of more
// than 15 lines "<PgUp/PgDn to scroll, Esc when finished>" (40). The footer
// stands on the bottom line of the box's frame, in the frame's colour.
#pragma once

#include "store/session.h"

namespace qv {

inline constexpr std::string_view kShortFooter = "<Press Esc when finished>";
inline constexpr std::string_view kLongFooter = "<PgUp/PgDn to scroll, Esc when finished>";

// The text window of a display-text item (the loop's _TOP.._RIGHT).
struct TextWindow {
  int top = 0, left = 0, bottom = 0, right = 0;
  int maxwidth = 0, height = 0;
};
TextWindow text_window(double dtwidth, double dtlines);

// MDISPFUNC(MODE, LINE, COL): at the start-up call (mode 3), the footer;
// every other call does nothing. Returns 0.
int MDISPFUNC(Session& s, const TextWindow& w, double dtlines, int mode);

// Shows `text` read-only in the item's box with MDISPFUNC as its callback.
void show_text_item(Session& s, const std::string& text, double dtwidth, double dtlines);

}  // namespace qv
