// Script commands: a command whose first line begins with "#!" is one
// script, run whole by its interpreter with the typed words as its
// arguments. Here: telling one from a batch command, finding which shell
// reads it, and asking that shell (with -n: read, never run) whether the
// script's syntax holds.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv {

// Whether the command text is a script (its first line begins with "#!").
bool is_script(std::string_view command);

// The script's text as its interpreter reads it: CR LF line ends as LF.
std::string script_text(std::string_view command);

// The interpreter of the #! line, as written ("/bin/sh", "/usr/bin/env").
std::string script_interpreter(std::string_view command);

// The shell that checks the script's syntax: "/bin/sh" for sh and dash
// scripts, "/bin/bash" for bash ones (also through /usr/bin/env); nullopt
// for any other interpreter.
std::optional<std::string> syntax_shell(std::string_view command);

struct ScriptProblem {
  bool fault = true;  // false: the shell only warned
  long line = 0;      // the script's own line, 0 when the shell named none
  std::string what;   // the shell's own words
};

// What `shell` -n says of the script: nullopt when it reads it without a
// word. A shell that cannot be started, or takes longer than `timeout_ms`,
// is a problem of its own.
std::optional<ScriptProblem> script_syntax(const std::string& shell, std::string_view command,
                                           int timeout_ms = 5000);

// The first batch parameter %1 to %9 in the script, which a script does
// not expand; empty when there is none.
std::string batch_parameter_in(std::string_view command);

}  // namespace qv
