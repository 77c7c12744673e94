// The driver's command interpreter: its path and its command line.
#include "tools/menu/interpreter.h"

#include <cctype>
#include <string_view>

namespace qv::driver {
namespace {

bool absolute_exe(std::string_view path) {
  const bool drive = path.size() > 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
                     path[1] == ':' && (path[2] == '\\' || path[2] == '/');
  const bool share = path.size() > 2 && path.substr(0, 2) == "\\\\";
  if (!drive && !share) return false;
  if (path.size() < 4) return false;
  std::string ext(path.substr(path.size() - 4));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".exe";
}

}  // namespace

std::string interpreter_path(const char* comspec) {
  if (!comspec) return kDefaultInterpreter;
  const std::string_view v(comspec);
  for (char c : v)
    if (c == '"' || static_cast<unsigned char>(c) < 32) return kDefaultInterpreter;
  return absolute_exe(v) ? std::string(v) : kDefaultInterpreter;
}

std::string interpreter_command_line(const std::string& interpreter) {
  return "\"" + interpreter + "\" /d /v:off /c choice1.bat";
}

}  // namespace qv::driver
