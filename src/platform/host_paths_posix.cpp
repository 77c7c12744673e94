// The host's directories on POSIX.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/vfs.h>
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

bool is_regular_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

namespace {

EntryKind kind_of_mode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kFile;
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  if (S_ISLNK(mode)) return EntryKind::kUnknown;
  return EntryKind::kOther;
}

EntryKind kind_of_type(unsigned char type) {
  switch (type) {
    case DT_REG: return EntryKind::kFile;
    case DT_DIR: return EntryKind::kDirectory;
    case DT_LNK:
    case DT_UNKNOWN: return EntryKind::kUnknown;
    default: return EntryKind::kOther;
  }
}

}  // namespace

std::optional<std::string> entry_name(const std::string& dir, const std::string& name,
                                      EntryKind* kind) {
  struct stat st;
  if (::lstat((dir + "/" + name).c_str(), &st) != 0) return std::nullopt;
  if (kind) *kind = kind_of_mode(st.st_mode);
  return name;
}

namespace {

int64_t nanoseconds(const timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + static_cast<int64_t>(t.tv_nsec);
}

// File times on these local file systems are the kernel's own, in its ticks
// (up to 10 ms): a directory changed more than kSettleNs ago gets another
// time on any change. Elsewhere (a network file system's times come from
// another clock, some in whole seconds) a directory never counts as settled.
constexpr int64_t kLocalTypes[] = {
    0xEF53,      // ext2, ext3, ext4
    0x58465342,  // xfs
    0x9123683E,  // btrfs
    0x01021994,  // tmpfs
    0x794C7630,  // overlayfs
};

}  // namespace

bool fine_times(const std::string& path) {
  struct statfs sf {};
  if (::statfs(path.c_str(), &sf) != 0) return false;
  for (const int64_t type : kLocalTypes)
    if (static_cast<int64_t>(sf.f_type) == type) return true;
  return false;
}

int64_t wall_clock_ns() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return nanoseconds(now);
}

std::optional<DirStamp> dir_stamp(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  DirStamp s;
  s.device = static_cast<uint64_t>(st.st_dev);
  s.inode = static_cast<uint64_t>(st.st_ino);
  s.modified_ns = nanoseconds(st.st_mtim);
  s.changed_ns = nanoseconds(st.st_ctim);
  return s;
}

bool searchable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

std::string canonical(const std::string& path) {
  char buf[PATH_MAX];
  if (::realpath(path.c_str(), buf)) return buf;
  return path;
}

bool make_directory(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }

bool list_directory(const std::string& dir,
                    const std::function<void(const std::string&, EntryKind)>& each) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return false;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    each(name, kind_of_type(e->d_type));
  }
  ::closedir(d);
  return true;
}

}  // namespace qv::host
