// The audit of what ran: one syslog line per event (facility user, level
// notice), with QUORVANE_AUDIT=1. Control characters in the line become "?",
// so no text of a set or a command can forge a second line.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// Whether a QUORVANE_AUDIT value switches the audit on ("1").
bool audit_wanted(const char* value);

// Whether the system log takes lines at `socket_path` (where syslog(3)
// sends them); without it every audit line is lost.
bool audit_reachable(const char* socket_path = "/dev/log");

// Sends `line` to the system log under `ident` ("menu", "vrx").
void audit_log(const char* ident, std::string_view line);

// `text` with every control character replaced by "?".
std::string audit_safe(std::string_view text);

// The user as the audit lines give them: the login name of the environment
// with the user number, "ann(1001)" (the number alone without a name), and
// the terminal's name (else "-").
std::string audit_user();
std::string audit_terminal();

}  // namespace qv
