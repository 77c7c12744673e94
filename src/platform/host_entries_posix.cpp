// Resolved paths, private temporary directories and removals on POSIX.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/host_entries.h"

namespace qv::host {

std::optional<std::string> resolved(const std::string& path) {
  char* canonical = ::realpath(path.c_str(), nullptr);
  if (!canonical) return std::nullopt;
  std::string out = canonical;
  std::free(canonical);
  return out;
}

std::optional<std::pair<uint64_t, uint64_t>> identity(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return std::pair<uint64_t, uint64_t>{st.st_dev, st.st_ino};
}

std::string make_private_temp_dir(std::string_view prefix) {
  const char* tmp = std::getenv("TMPDIR");
  for (const std::string& base :
       {std::string("/dev/shm"), std::string(tmp && *tmp == '/' ? tmp : "/tmp")}) {
    std::string dir = base + "/" + std::string(prefix) + "-XXXXXX";
    if (::mkdtemp(dir.data())) return dir;  // mode 0700
  }
  return "";
}

bool remove_directory(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

bool kept_out_of_names(char c) { return c == '/'; }

}  // namespace qv::host
