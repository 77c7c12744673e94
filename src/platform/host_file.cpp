// Whole-file reads and atomic replacement.
#include "platform/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace qv {
namespace {

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

mode_t mode_for(const std::string& host_path) {
  struct stat st;
  if (::stat(host_path.c_str(), &st) == 0) return st.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

WriteResult replace_file(const std::string& host_path, std::string_view bytes,
                         bool remove_on_failure) {
  std::string temp = host_path + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    const int err = errno;
    if (remove_on_failure) ::unlink(host_path.c_str());
    errno = err;
    return WriteResult::kCannotCreate;
  }
  bool ok = ::fchmod(fd, mode_for(host_path)) == 0 && write_all(fd, bytes) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(temp.c_str(), host_path.c_str()) == 0;
  if (ok) return WriteResult::kWritten;
  ::unlink(temp.c_str());
  if (remove_on_failure) ::unlink(host_path.c_str());
  return WriteResult::kFailed;
}

std::optional<std::string> read_whole_file(const std::string& host_path) {
  int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string out;
  // Room for the whole file at once: large files are not copied as they grow.
  struct stat st;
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
