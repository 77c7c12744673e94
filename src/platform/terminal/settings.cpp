// Terminal settings from the environment.
#include "platform/terminal/settings.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "platform/ascii.h"

namespace qv::term {
namespace {

// Tests for null first, since an unset variable comes as nullptr and must not be dereferenced.
bool set_and_not_empty(const char* v) { return v && *v; }

}  // namespace

bool locale_is_utf8(const EnvLookup& env) {
  // The first of these that is set decides, as for setlocale(LC_CTYPE, "").
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = env(name);
    if (!set_and_not_empty(v)) continue;
    const std::string l = ascii_lower(v);
    // Returns at the first non-empty variable even when it says no: LC_ALL=C with LANG=en_US.UTF-8
    // gives false. Both spellings are searched, in lower case, so "UTF-8" and "utf8" match.
    return l.find("utf-8") != std::string::npos || l.find("utf8") != std::string::npos;
  }
  return false;
}

bool term_has_xterm_mouse(const char* term) {
  if (!set_and_not_empty(term)) return false;
  static constexpr std::array<std::string_view, 14> kFamilies = {
      "xterm",   "screen",  "tmux",  "rxvt", "alacritty", "kitty",  "foot",
      "wezterm", "konsole", "gnome", "vte",  "putty",     "mintty", "st-"};
  const std::string_view t(term);
  for (std::string_view f : kFamilies)
    if (t.starts_with(f)) return true;
  // A bare "st" has to match exactly, because as a prefix it would take in any name that begins
  // with these two letters; "st-256color" has already matched through "st-".
  return t == "st";
}

namespace {

// Terminal types by colour. A family is its name alone or followed by
// anything but a letter: xterm-256color, screen.xterm-direct, tmux, vt100,
// vt220 (while vte is no vt). Types in no family show colour too.
struct TermFamily {
  std::string_view name;
  bool color;
};
constexpr std::array<TermFamily, 12> kTermFamilies = {{{"xterm", true},
                                                       {"screen", true},
                                                       {"tmux", true},
                                                       {"rxvt", true},
                                                       {"linux", true},
                                                       {"putty", true},
                                                       {"alacritty", true},
                                                       {"kitty", true},
                                                       {"foot", true},
                                                       {"wezterm", true},
                                                       {"vt", false},
                                                       {"dumb", false}}};

bool in_family(std::string_view term, std::string_view family) {
  if (!term.starts_with(family)) return false;
  // The size test must come first, as it keeps the index below the end. "vt220" has '2' after "vt"
  // and matches; "vte" has 'e' and does not. The cast is needed because isalpha is undefined for
  // negative char values.
  return term.size() == family.size() ||
         !std::isalpha(static_cast<unsigned char>(term[family.size()]));
}

bool term_color(std::string_view term) {
  for (const TermFamily& f : kTermFamilies)
    if (in_family(term, f.name)) return f.color;
  return true;
}

}  // namespace

bool color_from_environment(const EnvLookup& env) {
  // Only exactly "0" or "1" settles it here; an empty value or "2" falls through to the variables
  // below.
  if (const char* forced = env("QUORVANE_COLOR")) {
    const std::string_view f(forced);
    if (f == "0") return false;
    if (f == "1") return true;
  }
  // Any non-empty value counts, so NO_COLOR=0 also turns colour off, and it wins over COLORTERM.
  if (set_and_not_empty(env("NO_COLOR"))) return false;
  if (set_and_not_empty(env("COLORTERM"))) return true;
  const char* term = env("TERM");
  // A string_view cannot be built from nullptr; an unset TERM becomes "", which is in no family
  // and so gives colour.
  return term_color(term ? term : "");
}

bool term_is_full_screen(const char* term) {
  if (!set_and_not_empty(term)) return false;
  const std::string_view t(term);
  return t != "dumb" && t != "unknown";
}

TerminalSettings settings_from_environment(const EnvLookup& env) {
  TerminalSettings s;
  // This pointer is used again for the mouse after further lookups, so `env` must return strings
  // that outlive later calls.
  const char* term = env("TERM");
  const bool dumb = term && std::string_view(term) == "dumb";
  const bool utf8 = locale_is_utf8(env);
  s.utf8_input = utf8;
  // UTF-8 is tested first, so TERM=dumb leads to ASCII only in a locale that is not UTF-8.
  s.charset = utf8 ? Charset::kUtf8 : dumb ? Charset::kAscii : Charset::kDecGraphics;
  s.color = color_from_environment(env);
  const char* mouse = env("QUORVANE_MOUSE");
  const std::string_view m = mouse ? mouse : "";
  if (m == "0")
    s.mouse = false;
  else if (m == "1")
    s.mouse = true;
  else
    s.mouse = term_has_xterm_mouse(term);
  // A variable set to nothing still replaces "lpr", and run_printer takes an empty command as no
  // printer.
  if (const char* printer = env("QUORVANE_PRINTER")) s.printer = printer;
  return s;
}

TerminalSettings settings_from_environment() {
  return settings_from_environment([](const char* name) { return std::getenv(name); });
}

}  // namespace qv::term
