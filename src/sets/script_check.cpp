// Script commands and their shells' syntax check.
#include "sets/script_check.h"

#include <cstdlib>
#include <vector>

#include "platform/run_program.h"
#include "platform/split.h"

namespace qv {
namespace {

std::string_view first_line(std::string_view command) {
  return command.substr(0, command.find_first_of("\r\n"));
}

std::string base_name(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The words of the #! line after the "#!".
std::vector<std::string> shebang_words(std::string_view command) {
  std::vector<std::string> out;
  const std::string_view line = first_line(command).substr(2);
  for (std::string_view w : split(line, " \t"))
    if (!w.empty()) out.emplace_back(w);
  return out;
}

// "NAME: 5: message", "NAME: line 5: message" (the file name taken off):
// the line number and the message.
bool parse_line(std::string_view text, long& line, std::string& what) {
  if (text.rfind("line ", 0) == 0) text.remove_prefix(5);
  size_t i = 0;
  long n = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && n < 100000000)
    n = n * 10 + (text[i++] - '0');
  if (i == 0 || text.substr(i, 2) != ": ") return false;
  line = n;
  what = std::string(text.substr(i + 2));
  return true;
}

}  // namespace

bool is_script(std::string_view command) { return command.rfind("#!", 0) == 0; }

std::string script_text(std::string_view command) {
  std::string out;
  out.reserve(command.size());
  for (size_t i = 0; i < command.size(); ++i)
    if (!(command[i] == '\r' && i + 1 < command.size() && command[i + 1] == '\n'))
      out += command[i];
  return out;
}

std::string script_interpreter(std::string_view command) {
  const auto words = shebang_words(command);
  return words.empty() ? std::string() : words[0];
}

std::optional<std::string> syntax_shell(std::string_view command) {
  const auto words = shebang_words(command);
  if (words.empty()) return std::nullopt;
  std::string name = base_name(words[0]);
  if (name == "env" && words.size() > 1) name = base_name(words[1]);
  if (name == "sh" || name == "dash") return std::string("/bin/sh");
  if (name == "bash") return std::string("/bin/bash");
  return std::nullopt;
}

std::optional<ScriptProblem> script_syntax(const std::string& shell, std::string_view command,
                                           int timeout_ms) {
  // The shell reads the script from its standard input by a file name,
  // which keeps its messages in the "NAME: LINE: message" form.
  const NamelessTempFile file(script_text(command));
  if (!file.ok()) return ScriptProblem{false, 0, "no temporary file to check the script in"};
  const std::string name = "/dev/fd/0";
  const ProgramRun run = run_program({shell, "-n", name}, timeout_ms, 64 * 1024, file.fd());
  if (!run.started) return ScriptProblem{false, 0, shell + " cannot be started to check it"};
  if (run.timed_out)
    return ScriptProblem{false, 0, shell + " took too long to check it; it is not checked"};
  if (run.status == 0 && run.output.empty()) return std::nullopt;
  ScriptProblem p;
  p.fault = run.status != 0;
  const std::string prefix = name + ": ";
  for (std::string_view l : split(run.output, "\n")) {
    if (l.rfind(prefix, 0) == 0) l.remove_prefix(prefix.size());
    if (l.empty()) continue;
    if (parse_line(l, p.line, p.what)) return p;
    if (p.what.empty()) p.what = std::string(l);
  }
  if (p.what.empty()) p.what = shell + " -n ends with status " + std::to_string(run.status);
  return p;
}

std::string batch_parameter_in(std::string_view command) {
  for (size_t i = 0; i + 1 < command.size(); ++i)
    if (command[i] == '%' && command[i + 1] >= '1' && command[i + 1] <= '9')
      return std::string(command.substr(i, 2));
  return {};
}

}  // namespace qv
