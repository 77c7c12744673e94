// Whole-file reads and atomic replacement on Windows: the new content goes to
// a file beside the target, is flushed, and is moved over the target with
// MoveFileExW(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH), which
// passes a target that others hold open with FILE_SHARE_DELETE.
//
// What differs from POSIX: a new file takes the access its directory gives
// (the `mode` bits are not mapped onto an ACL), and leftovers are recognised
// by name and age only, the owner not being asked.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>

#include "platform/file_io.h"
#include "platform/host_file.h"
#include "platform/win32_text.h"

namespace qv {
namespace {

// When this run began, as a file time: leftovers are older than that; newer
// ones may be another run's writes in progress.
const ULONGLONG kRunStart = [] {
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  return (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}();

ULONGLONG file_time(const FILETIME& t) {
  return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

}  // namespace

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const unsigned chunk = static_cast<unsigned>(std::min<size_t>(bytes.size(), INT_MAX));
    const int n = ::_write(fd, bytes.data(), chunk);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void remove_stale_temps_beside(const std::string& host_path) {
  const size_t slash = host_path.find_last_of("/\\");
  const std::string dir = slash == std::string::npos ? "." : host_path.substr(0, slash);
  WIN32_FIND_DATAW found;
  const HANDLE h = ::FindFirstFileW(win32::widen(dir + "/*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = win32::narrow(found.cFileName);
    if (!replaced_file_leftover(name)) continue;
    // Only plain files (never a directory or a link), and only old ones.
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
      continue;
    if (file_time(found.ftLastWriteTime) >= kRunStart) continue;
    ::DeleteFileW(win32::widen(dir + "/" + name).c_str());
  } while (::FindNextFileW(h, &found));
  ::FindClose(h);
}

WriteResult write_replacing(const std::string& host_path, std::string_view bytes, unsigned) {
  std::string temp;
  auto file = HostFile::create_beside(host_path, &temp);
  if (!file) return WriteResult::kCannotCreate;
  bool ok = file->write_at(0, bytes) && file->flush_data();
  ok = file->close() && ok;
  ok = ok && rename_over(temp, host_path);
  if (ok) return WriteResult::kWritten;
  const int err = errno;
  remove_host_file(temp);
  errno = err;
  return WriteResult::kFailed;
}

WriteResult replace_file(const std::string& host_path, std::string_view bytes,
                         bool remove_on_failure) {
  remove_stale_temps_beside(host_path);
  const WriteResult result = write_replacing(host_path, bytes, default_file_mode());
  if (result != WriteResult::kWritten && remove_on_failure) {
    const int err = errno;
    remove_host_file(host_path);
    errno = err;
  }
  return result;
}

std::optional<std::string> read_whole_file(const std::string& host_path) {
  auto file = HostFile::open(host_path, HostFile::Mode::kRead);
  if (!file) return std::nullopt;
  const uint64_t size = file->size();
  std::string out;
  // Whatever the file holds by the time it is read, not only its size then.
  for (uint64_t at = 0;;) {
    const size_t want =
        size > at ? static_cast<size_t>(std::min<uint64_t>(size - at, 1u << 20)) : size_t{65536};
    std::string chunk = file->read_at(at, want);
    if (chunk.empty()) break;
    at += chunk.size();
    out += chunk;
  }
  return out;
}

}  // namespace qv
