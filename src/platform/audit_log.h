// The audit of what ran: one line per event, with QUORVANE_AUDIT=1. Control
// characters in the line become "?", so no text of a set or a command can
// forge a second line.
//
// POSIX: syslog (facility user, level notice).
// Windows: the line is appended to %LOCALAPPDATA%\Quorvane\audit.log as
// "YYYY-MM-DD HH:MM:SS IDENT[PID]: LINE" and CR LF, in one write to a file
// opened for appending only, so lines of runners at the same time never
// mix. (The event log would need an event source registered by an
// administrator, with a message file, before its entries read as text; the
// file needs nothing.)
#pragma once

#include <string>
#include <string_view>

namespace qv {

// Whether a QUORVANE_AUDIT value switches the audit on ("1").
bool audit_wanted(const char* value);

// Whether the system log takes lines at `socket_path` (where syslog(3)
// sends them); without it every audit line is lost. Windows: whether the
// audit file's directory is there or can be made (`socket_path` unused).
bool audit_reachable(const char* socket_path = "/dev/log");

// What audit_reachable() found missing, for the warning that the lines are
// lost ("there is no system log at /dev/log").
std::string audit_unreachable_reason();

// Windows: the audit file, "" when LOCALAPPDATA is not set.
std::string audit_file_path();

// Sends `line` to the system log under `ident` ("menu", "vrx").
void audit_log(const char* ident, std::string_view line);

// `text` with every control character replaced by "?".
std::string audit_safe(std::string_view text);

// The user as the audit lines give them: the login name of the environment
// with the user number, "ann(1001)" (the number alone without a name), and
// the terminal's name (else "-"). Windows: the account's name with the
// user's security identifier, and "console" for a console.
std::string audit_user();
std::string audit_terminal();

}  // namespace qv
