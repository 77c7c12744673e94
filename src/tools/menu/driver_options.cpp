// The driver's command line and its defaults file.
#include "tools/menu/driver_options.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host_env.h"
#include "platform/host_file.h"
#include "platform/split.h"
#include "platform/trim.h"

namespace qv::driver {
namespace {

// Turns the program's arguments into Options and the defaults file into environment variables.
// read_defaults vets the file and gives its text to parse_defaults, which keeps only the names
// listed here; apply_defaults then sets them, guided by the login flag that parse_command_line
// found. It has to run before the variables are read, or the defaults come too late.
constexpr std::string_view kNames[] = {"QUORVANE_SETS",    "QUORVANE_SET",   "QUORVANE_BATCHDIR",
                                       "QUORVANE_NETWORK", "QUORVANE_AUDIT", "QUORVANE_PAUSE",
                                       "QUORVANE_DRIVES",  "QUORVANE_MOUSE", "QUORVANE_PRINTER",
                                       "QUORVANE_CONTACT"};

bool known_name(std::string_view name) {
  for (std::string_view n : kNames)
    if (n == name) return true;
  return false;
}

// A line of the defaults file may end in CR LF.
std::string_view trim(std::string_view s) { return qv::trim(s, kLineBlanks); }

}  // namespace

Options parse_command_line(const std::vector<std::string>& argv) {
  Options o;
  o.login = !argv.empty() && !argv[0].empty() && argv[0][0] == '-';
  // Options count only in first place: after "--sets DIR" the rest are words, even a "--help".
  size_t i = 1;
  if (i < argv.size() && argv[i] == "-c") {
    o.action = Options::Action::kRefuse;
    o.message = "this login runs the menus only; no other command can be given";
    return o;
  }
  if (i < argv.size() && argv[i] == "--help") {
    o.action = Options::Action::kHelp;
    return o;
  }
  if (i < argv.size() && argv[i] == "--version") {
    o.action = Options::Action::kVersion;
    return o;
  }
  if (i < argv.size() && argv[i] == "--sets") {
    if (i + 1 >= argv.size() || argv[i + 1].empty()) {
      o.action = Options::Action::kRefuse;
      o.message = "--sets needs a directory";
      return o;
    }
    o.sets = argv[i + 1];
    i += 2;
  }
  o.words.assign(argv.begin() + static_cast<long>(i), argv.end());
  return o;
}

std::map<std::string, std::string> parse_defaults(std::string_view text) {
  std::map<std::string, std::string> out;
  for (std::string_view piece : split(text, "\n")) {
    std::string_view line = trim(piece);
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("export ", 0) == 0) line = trim(line.substr(7));
    // The first "=" splits the line, so a value may hold more of them: NAME=a=b gives "a=b".
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string name(trim(line.substr(0, eq)));
    std::string_view value = trim(line.substr(eq + 1));
    // The size test keeps a lone quote character from passing as both ends of a pair. Only one
    // pair is removed.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    // When a name occurs twice, the later line wins.
    if (known_name(name)) out[name] = std::string(value);
  }
  return out;
}

namespace {

// Why a defaults file may not be used, or "".
std::string defaults_problem(const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return "it is not a regular file";
  if (st.st_uid != 0) return "it belongs to user " + std::to_string(st.st_uid) + ", not to root";
  if (st.st_mode & (S_IWGRP | S_IWOTH)) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return std::string("others can write it (mode ") + mode + ")";
  }
  return "";
}

}  // namespace

std::map<std::string, std::string> read_defaults(const std::string& path, std::string* warning) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT && errno != ENOTDIR)
      *warning = path + " is not used: " + std::strerror(errno);
    return {};
  }
  if (const std::string why = defaults_problem(st); !why.empty()) {
    *warning = path + " is not used: " + why;
    return {};
  }
  const auto text = read_whole_file(path);
  if (!text) {
    *warning = path + " is not used: it cannot be read (" + std::strerror(errno) + ")";
    return {};
  }
  return parse_defaults(*text);
}

void apply_defaults(const std::map<std::string, std::string>& defaults, bool login) {
  for (const auto& [name, value] : defaults) {
    const char* current = std::getenv(name.c_str());
    const bool audit_on = name == "QUORVANE_AUDIT" && value == "1";
    if (login || audit_on || !current) host::set_variable(name, value);
  }
}

}  // namespace qv::driver
