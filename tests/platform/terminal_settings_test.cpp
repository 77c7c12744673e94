// Terminal settings from the environment.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/terminal/settings.h"

namespace qv::term {
namespace {

// Stands in for the process environment, so tests neither read nor change the real one. A missing
// name gives null, as getenv does, which keeps "unset" distinct from "set but empty". The pointers
// lead into the map held by the lambda and are good only while that callable lives.
TerminalSettings from(std::map<std::string, std::string> env) {
  return settings_from_environment([env = std::move(env)](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  });
}

// Both spellings of the codeset, "UTF-8" and "utf8", count. Other locales fall back to DEC line
// graphics, or to plain ASCII when TERM is dumb, and their input is not read as UTF-8 either.
TEST(TerminalSettings, LocaleChoosesTheCharacterSet) {
  EXPECT_EQ(from({{"LANG", "en_US.UTF-8"}, {"TERM", "xterm"}}).charset, Charset::kUtf8);
  EXPECT_EQ(from({{"LANG", "C.utf8"}}).charset, Charset::kUtf8);
  EXPECT_EQ(from({{"LANG", "de_DE.ISO-8859-1"}, {"TERM", "xterm"}}).charset, Charset::kDecGraphics);
  EXPECT_FALSE(from({{"LANG", "de_DE.ISO-8859-1"}}).utf8_input);
  // LC_ALL outranks LC_CTYPE, which outranks LANG; an empty one does not count.
  EXPECT_EQ(from({{"LC_ALL", "C"}, {"LANG", "en_US.UTF-8"}}).charset, Charset::kDecGraphics);
  // The empty LC_ALL is skipped and LC_CTYPE then decides, before LANG=C is looked at.
  EXPECT_EQ(from({{"LC_ALL", ""}, {"LC_CTYPE", "en_US.UTF-8"}, {"LANG", "C"}}).charset,
            Charset::kUtf8);
  EXPECT_EQ(from({}).charset, Charset::kDecGraphics);
  EXPECT_EQ(from({{"LANG", "C"}, {"TERM", "dumb"}}).charset, Charset::kAscii);
}

// The first that applies decides: QUORVANE_COLOR, NO_COLOR, COLORTERM, the
// terminal type; colour when none does.
TEST(TerminalSettings, ColourDecidedInOrder) {
  struct Case {
    std::map<std::string, std::string> env;
    bool color;
  };
  // Most rows set variables that disagree, to pin down which one wins. An empty NO_COLOR or
  // COLORTERM counts as unset, so vt220 with an empty COLORTERM is judged by its type. That type
  // test wants a digit after "vt": vt320-w has no colour, vte-256color does.
  const Case cases[] = {
      {{{"TERM", "xterm"}}, true},
      {{{"TERM", "xterm"}, {"NO_COLOR", "1"}}, false},
      {{{"TERM", "xterm"}, {"NO_COLOR", ""}}, true},
      {{{"TERM", "vt100"}, {"QUORVANE_COLOR", "1"}, {"NO_COLOR", "1"}}, true},
      {{{"TERM", "xterm"}, {"QUORVANE_COLOR", "0"}, {"COLORTERM", "truecolor"}}, false},
      {{{"TERM", "vt100"}, {"QUORVANE_COLOR", "yes"}}, false},  // not 0 or 1: ignored
      {{{"TERM", "xterm"}, {"NO_COLOR", "1"}, {"COLORTERM", "truecolor"}}, false},
      {{{"TERM", "vt220"}, {"COLORTERM", "truecolor"}}, true},
      {{{"TERM", "vt220"}, {"COLORTERM", ""}}, false},
      {{{"TERM", "vt100"}}, false},
      {{{"TERM", "vt52"}}, false},
      {{{"TERM", "vt320-w"}}, false},
      {{{"TERM", "vte-256color"}}, true},  // no vt
      {{{"TERM", "xterm-256color"}}, true},
      {{{"TERM", "screen.xterm-256color"}}, true},
      {{{"TERM", "tmux-direct"}}, true},
      {{{"TERM", "linux"}}, true},
      {{{"TERM", "someterm"}}, true},
      {{}, true},
      {{{"TERM", "dumb"}}, false},
  };
  for (const Case& c : cases) {
    // Spells out the environment, so that a failure names the row that broke.
    std::string what;
    for (const auto& [k, v] : c.env) what += k + "=" + v + " ";
    EXPECT_EQ(from(c.env).color, c.color) << what;
  }
}

// An unknown but named type such as someterm is accepted; unset, empty, "dumb" and "unknown" are
// refused.
TEST(TerminalSettings, TerminalsThatCannotAddressTheCursor) {
  for (const char* term : {"xterm", "vt100", "linux", "someterm"})
    EXPECT_TRUE(term_is_full_screen(term)) << term;
  // The cast gives the list one element type; a bare nullptr beside string literals would not
  // compile here. Null stands for an unset TERM.
  for (const char* term : {static_cast<const char*>(nullptr), "", "dumb", "unknown"})
    EXPECT_FALSE(term_is_full_screen(term)) << (term ? term : "unset");
}

// Unlike colour, which defaults to on, the mouse stays off when TERM is unset. QUORVANE_MOUSE set
// to 0 or 1 overrides detection in either direction.
TEST(TerminalSettings, MouseDetectionAndOverride) {
  EXPECT_TRUE(from({{"TERM", "xterm-256color"}}).mouse);
  EXPECT_TRUE(from({{"TERM", "tmux-256color"}}).mouse);
  EXPECT_TRUE(from({{"TERM", "screen"}}).mouse);
  EXPECT_FALSE(from({{"TERM", "linux"}}).mouse);
  EXPECT_FALSE(from({{"TERM", "vt220"}}).mouse);
  EXPECT_FALSE(from({}).mouse);
  EXPECT_FALSE(from({{"TERM", "xterm"}, {"QUORVANE_MOUSE", "0"}}).mouse);
  EXPECT_TRUE(from({{"TERM", "linux"}, {"QUORVANE_MOUSE", "1"}}).mouse);
  EXPECT_TRUE(from({{"TERM", "xterm"}, {"QUORVANE_MOUSE", "yes"}}).mouse);  // not 0 or 1: detect
}

// The variable is kept whole, arguments included; lpr is the default.
TEST(TerminalSettings, PrinterCommand) {
  EXPECT_EQ(from({}).printer, "lpr");
  EXPECT_EQ(from({{"QUORVANE_PRINTER", "lpr -P office"}}).printer, "lpr -P office");
}

}  // namespace
}  // namespace qv::term
