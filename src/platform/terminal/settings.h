// What the terminal platform takes from its surroundings: the file
// descriptors of the terminal, the character set and colour of the display,
// whether to use the mouse, the printer command, the Esc timeout.
//
// The environment is read once, at start, through a lookup function, so that
// tests can hand in their own.
//
//   VARIABLE         EFFECT
//   LC_ALL, LC_CTYPE, LANG   the first one set names the locale; UTF-8 in its
//                    name draws CP437 as UTF-8, otherwise lines use DEC
//                    special graphics (plain + - | for TERM=dumb)
//   QUORVANE_COLOR   0: no colour; 1: colour (any other value: ignored)
//   NO_COLOR         set and not empty: no colour
//   COLORTERM        set and not empty: colour
//   TERM             the terminal type: colour unless a vt* type (the first
//                    of these four that applies decides; colour when none
//                    does); xterm-like names allow the mouse; unset, "dumb"
//                    or "unknown" cannot address the cursor at all
//   QUORVANE_MOUSE   0: no mouse; 1: mouse reports even if TERM does not
//                    look xterm-like
//   QUORVANE_PRINTER the command that prints the screen (default lpr)
#pragma once

#include <functional>
#include <string>

#include "platform/terminal/glyphs.h"
#include "platform/terminal/keys.h"

namespace qv::term {

struct TerminalSettings {
  int in_fd = 0;
  int out_fd = 1;
  Charset charset = Charset::kUtf8;
  bool utf8_input = true;  // input bytes above 127 are UTF-8 (else ISO 8859-1)
  bool color = true;
  bool mouse = false;
  std::string printer = "lpr";
  int esc_timeout_ms = kEscTimeoutMs;
  // The size assumed when the output is not a terminal (tests over pipes).
  int fallback_rows = 25;
  int fallback_cols = 80;
};

// Returns the value of an environment variable, or nullptr when unset.
using EnvLookup = std::function<const char*(const char*)>;

TerminalSettings settings_from_environment(const EnvLookup& env);
// The same from the process environment.
TerminalSettings settings_from_environment();

// Whether the locale named by LC_ALL, LC_CTYPE or LANG uses UTF-8.
bool locale_is_utf8(const EnvLookup& env);
// Whether TERM names a terminal that speaks xterm's mouse protocol.
bool term_has_xterm_mouse(const char* term);
// Whether the terminal shows colours, decided as the table above says.
bool color_from_environment(const EnvLookup& env);
// Whether TERM names a terminal that can address the cursor: false when it
// is unset, empty, "dumb" or "unknown".
bool term_is_full_screen(const char* term);

}  // namespace qv::term
