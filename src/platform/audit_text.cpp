// The audit's switch and its lines made safe: what every system shares.
#include <string>

#include "platform/audit_log.h"

namespace qv {

bool audit_wanted(const char* value) { return value && std::string_view(value) == "1"; }

std::string audit_safe(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    out.push_back(b < 32 || b == 127 ? '?' : c);
  }
  return out;
}

}  // namespace qv
