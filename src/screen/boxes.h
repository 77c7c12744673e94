// Boxes and prompts: the opening animation, the message box with margin,
// frame and shadow, clearing the two bottom rows, and the yes/no answer.
//
// Everything draws in the standard colour in force; SUPERBOX selects its
// frame colour and puts the caller's standard colour back before it returns.
#pragma once

#include <optional>

#include "store/session.h"

namespace qv {

// The nine-blank frame string that clears a rectangle, border included.
inline constexpr std::string_view kClearFrame = "         ";
// The attribute of drop shadows: grey on black.
inline constexpr uint8_t kShadowAttr = 8;

// EXPLODEBOX: a narrow box grows from the middle to the full height, widens
// to the full width, then the final double frame is drawn with a margin.
// Every step reaches the display.
void EXPLODEBOX(Session& s, int t, int l, int b, int r);

// SUPERBOX: a message box around the text area (t, l)-(b, r): on a colour
// screen with a blank margin and, with SHADOWING, a shadow; on a monochrome
// one plainer. The frame colour is `frame_attr`, or the standard colour in
// force when none is given.
bool SUPERBOX(Session& s, int t, int l, int b, int r, std::optional<int> frame_attr = {});

// CLEAR2324: rows 23 and 24 cleared in the standard colour.
bool CLEAR2324(Session& s);

// GETYES: after the caller's question, one key with the mouse translator off
// and the type-ahead emptied; " Yes" and true for Y or y, " No" and false
// for any other key.
bool GETYES(Session& s);

}  // namespace qv
