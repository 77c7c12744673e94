// How the driver was started: its command line, whether it is a login
// shell, and the defaults file /etc/default/quorvane.
//
//   menu [--sets DIR] [SET [x]]   the words after the options go to vrx
//   menu --help | --version
//   -menu                         a login shell (argv[0] begins with "-"):
//                                 the defaults file decides, and with no
//                                 word the set QUORVANE_SET is started
//   menu -c COMMAND               refused: a menu login runs no other command
//
// The defaults file holds lines NAME=VALUE (blank lines and lines beginning
// with "#" are skipped; a value may stand in single or double quotes) for
// these names only: QUORVANE_SETS, QUORVANE_SET, QUORVANE_BATCHDIR,
// QUORVANE_NETWORK, QUORVANE_AUDIT, QUORVANE_PAUSE, QUORVANE_DRIVES,
// QUORVANE_MOUSE, QUORVANE_PRINTER, QUORVANE_CONTACT. It is used only when
// root owns it and nobody else can write it. For a login shell its values
// replace those of the environment (a user cannot switch off what the
// administrator set); otherwise the environment's stand, except that the
// audit is on when either says QUORVANE_AUDIT=1.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::driver {

struct Options {
  enum class Action { kRun, kHelp, kVersion, kRefuse };
  Action action = Action::kRun;
  bool login = false;
  std::string sets;                // --sets DIR ("" none)
  std::vector<std::string> words;  // for vrx
  std::string message;             // why it is refused
};

Options parse_command_line(const std::vector<std::string>& argv);

// The NAME=VALUE pairs of a defaults file's text, of the names above only.
std::map<std::string, std::string> parse_defaults(std::string_view text);

// The defaults file's pairs, or none when it is missing or not safe
// (`warning` then says why, when it exists).
std::map<std::string, std::string> read_defaults(const std::string& path, std::string* warning);

// Puts the defaults into the environment by the rules above.
void apply_defaults(const std::map<std::string, std::string>& defaults, bool login);

}  // namespace qv::driver
