// Whole-file reads and atomic replacement.
#include "platform/host_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/ascii.h"

namespace qv {

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

namespace {

// mkstemp creates files readable by their owner only, so the replacement needs the old file's
// mode, or for a new file the usual default: 0666 with umask 022 gives 0644. The umask can be read
// only by setting it, hence the second call that restores it.
mode_t mode_for(const std::string& host_path) {
  struct stat st;
  if (::stat(host_path.c_str(), &st) == 0) return st.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// When this run began: leftovers are older than that; newer ones may be
// another run's writes in progress.
const std::time_t kRunStart = std::time(nullptr);

bool alnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// "<one of our files>.XXXXXX", as mkstemp makes them.
bool leftover_name(std::string_view name) {
  // Eight is one character of base name plus the dot and six others. In "choice1.bat.a1B2c3", 18
  // long, the dot sits at index 11 and the base is "choice1.bat".
  if (name.size() < 8 || name[name.size() - 7] != '.') return false;
  for (char c : name.substr(name.size() - 6))
    if (!alnum(c)) return false;
  const std::string_view base = name.substr(0, name.size() - 7);
  for (const char* ours : kReplacedFiles)
    if (ascii_iequals(base, ours)) return true;
  return false;
}

}  // namespace

void remove_stale_temps_beside(const std::string& host_path) {
  const size_t slash = host_path.rfind('/');
  // The slash stays in the directory name, so a file directly under the root gives "/" and not an
  // empty string.
  const std::string dir = slash == std::string::npos ? "." : host_path.substr(0, slash + 1);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  const uid_t me = ::geteuid();
  while (const dirent* e = ::readdir(d)) {
    if (!leftover_name(e->d_name)) continue;
    struct stat st;
    // Only our own regular files (never a link), and only old ones.
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != me || st.st_mtime >= kRunStart) continue;
    ::unlinkat(::dirfd(d), e->d_name, 0);
  }
  ::closedir(d);
}

WriteResult write_replacing(const std::string& host_path, std::string_view bytes, unsigned mode) {
  std::string temp = host_path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return WriteResult::kCannotCreate;
  bool ok =
      ::fchmod(fd, static_cast<mode_t>(mode)) == 0 && write_all(fd, bytes) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(temp.c_str(), host_path.c_str()) == 0;
  if (ok) return WriteResult::kWritten;
  const int err = errno;
  ::unlink(temp.c_str());
  errno = err;
  return WriteResult::kFailed;
}

WriteResult replace_file(const std::string& host_path, std::string_view bytes,
                         bool remove_on_failure) {
  remove_stale_temps_beside(host_path);
  const WriteResult result = write_replacing(host_path, bytes, mode_for(host_path));
  if (result != WriteResult::kWritten && remove_on_failure) {
    const int err = errno;
    ::unlink(host_path.c_str());
    errno = err;
  }
  return result;
}

std::optional<std::string> read_whole_file(const std::string& host_path) {
  int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string out;
  // Room for the whole file at once: large files are not copied as they grow.
  struct stat st;
  // The size is only a hint for the reservation. Reading goes on until read returns 0, so a file
  // that grows or reports size 0 is still read to its end.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

}  // namespace qv
