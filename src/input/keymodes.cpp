// Key modes.
#include "input/keymodes.h"

#include <array>

#include "input/keywait.h"
#include "routines/arguments.h"

namespace qv {
namespace {

// Applies one row of a constant mode table. keys_mode takes the first row whose name begins the
// given type, binds its two keys and, with a mouse present, stores the motion keys, registers them
// and sets the feed rate. A type that matches no row changes F2 alone.
constexpr std::string_view kCommandMenu = "COMMANDMEN";
constexpr std::string_view kEscaper = "ESCAPER";
// What a binding cell of the mode table says.
constexpr std::string_view kUnchanged = "\x01";

struct Mode {
  std::string_view name;
  std::string_view ctrl_q;
  std::string_view slash;
  std::array<int, 4> motion;  // up, down, left, right
};

constexpr std::array<Mode, 4> kModes = {{
    {"RUN", "", "", {5, 24, 0, 0}},
    {"CALLS", kCommandMenu, kCommandMenu, {5, 24, 0, 0}},
    {"INFO", kCommandMenu, kEscaper, {5, 24, 0, 0}},
    {"ESCAPE", kUnchanged, "", {5, 24, 19, 4}},
}};

// The menu logic's "=": the left text begins with the right one.
bool prefix_equal(std::string_view left, std::string_view right) {
  // A left text shorter than the right never matches: "RUNNER" selects "RUN", "RU" does not.
  return left.substr(0, right.size()) == right;
}

void bind(Keyboard& kb, int key, std::string_view procedure) {
  // An empty name is still passed on; kUnchanged alone skips the call.
  if (procedure != kUnchanged) kb.set_key(key, procedure);
}

}  // namespace

bool keys_mode(Keyboard& kb, MouseTranslator& mouse, std::string_view type, int feedrate) {
  kb.set_function(2, "\r");
  for (const Mode& m : kModes) {
    if (!prefix_equal(type, m.name)) continue;
    bind(kb, kCtrlQKey, m.ctrl_q);
    bind(kb, kSlashKey, m.slash);
    if (mouse.present()) {
      // Must precede trap_set, which builds its event mask from these keys.
      mouse.trap(3, m.motion);
      mouse.trap_set();
      mouse.feed(feedrate);
    }
    break;
  }
  return true;
}

void escaper(Keyboard& kb) { strstuff(kb, "\x1B\x11"); }

void define_key_mode_procedures(Registry& registry, Keyboard& kb) {
  // Holds the keyboard by reference, so it must outlive the registered procedure.
  registry.define(kEscaper, [&kb](Args) {
    escaper(kb);
    return args::none();
  });
}

}  // namespace qv
