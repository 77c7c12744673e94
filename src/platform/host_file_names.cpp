// The names of the new files that whole-file replacement makes beside its
// target, the same on every system.
#include "platform/ascii.h"
#include "platform/host_file.h"

namespace qv {
namespace {

bool alnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

bool replaced_file_leftover(std::string_view name) {
  if (name.size() < 8 || name[name.size() - 7] != '.') return false;
  for (char c : name.substr(name.size() - 6))
    if (!alnum(c)) return false;
  const std::string_view base = name.substr(0, name.size() - 7);
  for (const char* ours : kReplacedFiles)
    if (ascii_iequals(base, ours)) return true;
  return false;
}

}  // namespace qv
