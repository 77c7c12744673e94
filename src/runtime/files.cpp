// File services: MEMOWRIT and FILE().
#include "runtime/files.h"

#include <string>

#include "platform/host_file.h"

namespace qv {

// Both services resolve the name through the drive layer and give up with false when it yields no
// host path.
bool memowrit(const DosFs& fs, std::string_view name, std::string_view text) {
  auto host = fs.place(name);
  if (!host) return false;
  std::string bytes(text);
  bytes.push_back('\x1a');
  return replace_file(*host, bytes, /*remove_on_failure=*/true) == WriteResult::kWritten;
}

bool file_exists(const DosFs& fs, std::string_view name) { return fs.find_file(name).has_value(); }

}  // namespace qv
