// The host's directories on POSIX.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <ctime>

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

namespace {

int64_t nanoseconds(const timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + static_cast<int64_t>(t.tv_nsec);
}

// File times advance in the kernel's ticks (up to 10 ms); a directory changed
// less than this long ago may change again without its time moving.
constexpr int64_t kSettleNs = 100'000'000;

}  // namespace

std::optional<DirStamp> dir_stamp(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  DirStamp s;
  s.device = static_cast<uint64_t>(st.st_dev);
  s.inode = static_cast<uint64_t>(st.st_ino);
  s.modified_ns = nanoseconds(st.st_mtim);
  s.changed_ns = nanoseconds(st.st_ctim);
  // An entry made, removed or renamed moves the modification time.
  s.settled = s.modified_ns < nanoseconds(now) - kSettleNs;
  return s;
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
