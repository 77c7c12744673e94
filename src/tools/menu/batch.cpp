// The batch interpreter.
#include "tools/menu/batch.h"

#include <cerrno>

#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/split.h"
#include "platform/trim.h"

namespace qv::batch {
namespace {

std::string_view trim(std::string_view s) { return qv::trim(s, kSpacesAndTabs); }

bool is_delimiter(char c) { return c == ' ' || c == ',' || c == ';' || c == '=' || c == '\t'; }

// The first word of a command line and the rest after it.
std::pair<std::string, std::string_view> split_command(std::string_view line) {
  // Stopping at "." and "\" too lets a command end without a blank: "cd\sales" gives "cd" and
  // "\sales", and "echo." gives "echo" and ".".
  size_t i = 0;
  while (i < line.size() && !is_delimiter(line[i]) && line[i] != '.' && line[i] != '\\') ++i;
  std::string word = ascii_lower(line.substr(0, i));
  std::string_view rest = line.substr(i);
  return {word, rest};
}

std::string shell_quote(std::string_view s) {
  // Inside single quotes the shell gives no character but the quote a meaning. A quote in the text
  // therefore closes the word, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
  // An empty text still gives one word, ''.
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out.push_back(c);
  }
  return out + "'";
}

bool is_drive_change(std::string_view cmd) {
  return cmd.size() == 2 && cmd[1] == ':' &&
         ((cmd[0] >= 'a' && cmd[0] <= 'z') || (cmd[0] >= 'A' && cmd[0] <= 'Z'));
}

}  // namespace

std::vector<std::string> lines_of(std::string_view text) {
  const size_t end = text.find('\x1a');
  if (end != std::string_view::npos) text = text.substr(0, end);
  std::vector<std::string_view> pieces = split(text, "\n");
  if (pieces.back().empty()) pieces.pop_back();  // a final line break ends the last line
  std::vector<std::string> lines;
  for (std::string_view line : pieces) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
  }
  return lines;
}

std::vector<std::string> parameters_of(std::string_view args) {
  std::vector<std::string> params;
  size_t i = 0;
  while (params.size() < 9) {
    while (i < args.size() && is_delimiter(args[i])) ++i;
    if (i == args.size()) break;
    std::string word;
    bool quoted = false;
    for (; i < args.size() && (quoted || !is_delimiter(args[i])); ++i) {
      if (args[i] == '"')
        quoted = !quoted;
      else
        word.push_back(args[i]);
    }
    params.push_back(std::move(word));
  }
  return params;
}

namespace {

// %1 .. %9 and %% replaced; `quote` makes each parameter one shell word.
std::string substitute(std::string_view line, const std::vector<std::string>& params, bool quote) {
  std::string out;
  // The scan covers the line alone, so a "%2" inside an inserted parameter is not replaced in
  // turn. One digit is taken: "%12" is the first parameter followed by "2". "%0" and a "%" at the
  // end stay as they are.
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '%' && i + 1 < line.size()) {
      const char next = line[i + 1];
      if (next == '%') {
        out.push_back('%');
        ++i;
        continue;
      }
      if (next >= '1' && next <= '9') {
        const size_t n = static_cast<size_t>(next - '1');
        const std::string p = n < params.size() ? params[n] : "";
        // For the shell, run has already converted the line to UTF-8, so each parameter must be
        // converted here, before quoting. For echo, run converts the finished text instead.
        out += quote ? shell_quote(cp437::to_utf8(p)) : p;
        ++i;
        continue;
      }
    }
    out.push_back(line[i]);
  }
  return out;
}

}  // namespace

std::string expand(std::string_view line, const std::vector<std::string>& params) {
  return substitute(line, params, true);
}

bool is_farewell(std::string_view text) { return farewell_of(text) != Farewell::kNone; }

bool is_script(std::string_view text) { return text.substr(0, 2) == "#!"; }

std::string script_text(std::string_view text) {
  text = text.substr(0, text.find('\x1a'));
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (b < 0x80)
      out.push_back(text[i]);  // line feeds, tabs and the rest as they stand
    else
      out += cp437::to_utf8(text.substr(i, 1));
  }
  return out;
}

Farewell farewell_of(std::string_view text) {
  const auto lines = lines_of(text);
  if (lines.size() != 4 || lines[0] != "echo off" || lines[1] != "cls" || lines[3] != "cd \\")
    return Farewell::kNone;
  const std::string& echo = lines[2];
  const auto ends_with = [&](std::string_view tail) {
    return echo.size() >= tail.size() &&
           echo.compare(echo.size() - tail.size(), tail.size(), tail) == 0;
  };
  if (echo.rfind("echo Type MENU", 0) == 0 && ends_with("to redisplay the menus..."))
    return Farewell::kLeave;
  if (echo.rfind("echo There is no ", 0) == 0 && ends_with(" menu set defined..."))
    return Farewell::kNoSet;
  return Farewell::kNone;
}

namespace {

void say(Host& host, const std::string& line) {
  if (host.warn)
    host.warn(line);
  else
    host.print(line);
}

// The directory of a cd line with its parameters, without the quotes that
// may stand around it.
std::string cd_target(std::string_view rest, const std::vector<std::string>& params) {
  std::string dir(trim(substitute(trim(rest), params, false)));
  if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"')
    dir = dir.substr(1, dir.size() - 2);
  return dir;
}

// The shell functions in front of every line handed to the shell.
std::string shell_prelude(const std::string& tools) {
  if (tools.empty()) return "";
  return "pause() { " + shell_quote(tools + "/pause") + "; }; cls() { " +
         shell_quote(tools + "/cls") + "; }; ";
}

std::vector<std::string> utf8_words(const std::vector<std::string>& params) {
  std::vector<std::string> out;
  for (const std::string& p : params) out.push_back(cp437::to_utf8(p));
  return out;
}

}  // namespace

int run(Host& host, std::string_view text, const std::vector<std::string>& params) {
  const std::string here = host.fs ? host.fs->host_cwd() : ".";
  if (is_script(text)) {
    if (!host.script) return 127;
    return host.script(script_text(text), utf8_words(params), here);
  }
  int status = 0;
  for (const std::string& line : lines_of(text)) {
    std::string_view body = trim(line);
    if (!body.empty() && body[0] == '@') body = trim(body.substr(1));
    if (body.empty()) continue;
    auto [cmd, rest] = split_command(body);
    const std::string expanded = substitute(body, params, false);
    if (cmd == "rem") continue;
    // An echo that redirects or pipes is the shell's to run.
    if (cmd == "echo" && body.find_first_of("<>|") == std::string_view::npos) {
      std::string_view what = rest;
      if (!what.empty() && what[0] == '.') {
        host.print("\n");
        continue;
      }
      what = trim(what);
      const std::string w = ascii_lower(what);
      if (w == "off" || w == "on") continue;
      host.print(cp437::to_utf8(substitute(what, params, false)) + "\n");
    } else if (cmd == "cls") {
      host.print("\x1b[H\x1b[2J");
    } else if (cmd == "cd" || cmd == "chdir") {
      const std::string dir = cd_target(rest, params);
      if (host.fs && !dir.empty() && !host.fs->change_dir(dir)) {
        say(host, "menu: cannot change to the directory " + cp437::to_utf8(dir) +
                      "; the rest of this command is not run\n");
        return 1;
      }
    } else if (is_drive_change(trim(expanded))) {
      const std::string_view drive = trim(expanded);
      if (host.fs && !host.fs->set_current_drive(drive[0])) {
        say(host, "menu: there is no drive " + cp437::to_utf8(drive) +
                      "; the rest of this command is not run\n");
        return 1;
      }
    } else if (cmd == "pause" && trim(rest).empty()) {
      host.print("Press any key to continue . . .");
      if (host.wait_key)
        host.wait_key();
      else
        wait_for_terminal_key();
      host.print("\n");
    } else if (cmd == "choice2") {
      if (auto inner = host.read_batch("choice2.bat"))
        status = run(host, *inner, parameters_of(trim(rest)));
    } else {
      const std::string dir = host.fs ? host.fs->host_cwd() : ".";
      status = host.shell(shell_prelude(host.tools) + expand(cp437::to_utf8(body), params), dir);
    }
  }
  return status;
}

}  // namespace qv::batch
