// The host's directories on POSIX.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/host_paths.h"

namespace qv::host {

std::vector<std::pair<char, std::string>> native_drives() { return {{'C', "/"}}; }

bool is_absolute(std::string_view path) { return !path.empty() && path[0] == '/'; }

bool is_directory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::optional<std::string> entry_name(const std::string& dir, const std::string& name) {
  if (!exists(dir + "/" + name)) return std::nullopt;
  return name;
}

bool searchable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

std::string canonical(const std::string& path) {
  char buf[PATH_MAX];
  if (::realpath(path.c_str(), buf)) return buf;
  return path;
}

bool make_directory(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }

bool list_directory(const std::string& dir, const std::function<void(const std::string&)>& each) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return false;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    each(name);
  }
  ::closedir(d);
  return true;
}

}  // namespace qv::host
