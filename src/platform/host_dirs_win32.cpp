// Directories and whole-directory steps on Windows: CreateDirectoryW,
// FlushFileBuffers, MoveFileExW without replacing (no exchange of two names
// exists), and the lock file as a LockFileEx lock far past the bytes that
// hold the holder's process id, so that others can still read who it is.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <set>

#include "platform/host_dirs.h"
#include "platform/win32_text.h"

namespace qv {
namespace {

// The locked byte: beyond any pid text, so that reading the pid is never
// refused by the lock.
constexpr uint64_t kLockByte = uint64_t{1} << 40;

OVERLAPPED at_lock_byte() {
  OVERLAPPED ov{};
  ov.Offset = static_cast<DWORD>(kLockByte & 0xFFFFFFFFu);
  ov.OffsetHigh = static_cast<DWORD>(kLockByte >> 32);
  return ov;
}

bool truncate_to(HANDLE h, int64_t size) {
  LARGE_INTEGER at;
  at.QuadPart = size;
  return ::SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && ::SetEndOfFile(h);
}

std::string read_head(HANDLE h) {
  char buf[32] = {};
  OVERLAPPED ov{};
  DWORD got = 0;
  if (!::ReadFile(h, buf, sizeof buf - 1, &got, &ov)) return {};
  return std::string(buf, got);
}

// The program's file name (without its directory), "" when unknown.
std::string program_of(long pid) {
  const HANDLE p = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (!p) return {};
  wchar_t name[MAX_PATH];
  DWORD n = MAX_PATH;
  const bool ok = ::QueryFullProcessImageNameW(p, 0, name, &n) != 0;
  ::CloseHandle(p);
  if (!ok) return {};
  std::string full = win32::narrow(std::wstring_view(name, n));
  const size_t slash = full.find_last_of("\\/");
  return slash == std::string::npos ? full : full.substr(slash + 1);
}

std::string holder_of(HANDLE h) {
  const long pid = std::strtol(read_head(h).c_str(), nullptr, 10);
  if (pid <= 0) return "another process";
  std::string text = "process " + std::to_string(pid);
  if (const std::string name = program_of(pid); !name.empty()) text += " (" + name + ")";
  return text;
}

DWORD attributes_of(const std::string& path) {
  return ::GetFileAttributesW(win32::widen(path).c_str());
}

}  // namespace

bool make_dir(const std::string& path) {
  return ::CreateDirectoryW(win32::widen(path).c_str(), nullptr) != 0 || win32::failed();
}

bool sync_path(const std::string& path, bool directory) {
  // A directory's entries are written through by the system: there is
  // nothing to flush.
  if (directory) return true;
  const HANDLE h = ::CreateFileW(win32::widen(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return win32::failed();
  const bool ok = ::FlushFileBuffers(h) != 0 || win32::failed();
  ::CloseHandle(h);
  return ok;
}

bool rename_noreplace(const std::string& from, const std::string& to) {
  return ::MoveFileExW(win32::widen(from).c_str(), win32::widen(to).c_str(),
                       MOVEFILE_WRITE_THROUGH) != 0 ||
         win32::failed();
}

bool rename_exchange(const std::string&, const std::string&) {
  errno = ENOSYS;
  return false;
}

bool host_renames_open_directories() { return false; }

bool path_exists(const std::string& path) { return attributes_of(path) != INVALID_FILE_ATTRIBUTES; }

std::optional<long> seconds_since_change(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(win32::widen(path).c_str(), GetFileExInfoStandard, &data))
    return std::nullopt;
  FILETIME now_ft;
  ::GetSystemTimeAsFileTime(&now_ft);
  auto ticks = [](const FILETIME& ft) {
    return static_cast<int64_t>((uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime);
  };
  // FILETIME counts 100-nanosecond steps.
  return static_cast<long>((ticks(now_ft) - ticks(data.ftLastWriteTime)) / 10'000'000);
}

void copy_access(const std::string&, const std::string&) {}

std::optional<unsigned> access_bits(const std::string&) { return std::nullopt; }

long process_id() { return static_cast<long>(::GetCurrentProcessId()); }

bool runnable_file(const std::string& path) {
  auto plain_file = [](const std::string& p) {
    const DWORD a = attributes_of(p);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
  };
  const size_t base = path.find_last_of("\\/:");
  const bool has_ending =
      path.find('.', base == std::string::npos ? 0 : base + 1) != std::string::npos;
  if (has_ending) return plain_file(path);
  const char* env = std::getenv("PATHEXT");
  const std::string endings = env && *env ? env : ".COM;.EXE;.BAT;.CMD";
  for (size_t at = 0; at <= endings.size();) {
    size_t end = endings.find(';', at);
    if (end == std::string::npos) end = endings.size();
    if (end > at && plain_file(path + endings.substr(at, end - at))) return true;
    at = end + 1;
  }
  return false;
}

char path_list_separator() { return ';'; }

bool command_is_path(const std::string& word) {
  return word.find_first_of("/\\:") != std::string::npos;
}

bool interpreter_builtin(const std::string& word) {
  static const std::set<std::string> kInternal = {
      "assoc", "break", "call",  "chdir",    "cls",   "color",  "copy",     "date",
      "del",   "dir",   "echo",  "endlocal", "erase", "for",    "ftype",    "goto",
      "if",    "md",    "mkdir", "mklink",   "move",  "path",   "popd",     "prompt",
      "pushd", "rd",    "ren",   "rename",   "rmdir", "set",    "setlocal", "shift",
      "start", "time",  "title", "type",     "ver",   "verify", "vol"};
  return kInternal.contains(word);
}

LockTaken LockFile::take(const std::string& path, const std::vector<std::string>&) {
  LockTaken r;
  // Never through a link: the reparse point itself is opened and refused.
  const HANDLE h =
      ::CreateFileW(win32::widen(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    const DWORD a = attributes_of(path);
    r.err = win32::errno_from(code);
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0)
      r.outcome = LockTaken::Outcome::kNotPlain;
    return r;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    ::CloseHandle(h);
    r.outcome = LockTaken::Outcome::kNotPlain;
    return r;
  }
  OVERLAPPED ov = at_lock_byte();
  if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &ov)) {
    const DWORD code = ::GetLastError();
    r.err = win32::errno_from(code);
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) {
      r.outcome = LockTaken::Outcome::kHeld;
      r.holder = holder_of(h);
    }
    ::CloseHandle(h);
    return r;
  }
  const std::string pid = std::to_string(::GetCurrentProcessId()) + "\n";
  OVERLAPPED at0{};
  DWORD wrote = 0;
  if (!truncate_to(h, 0) ||
      !::WriteFile(h, pid.data(), static_cast<DWORD>(pid.size()), &wrote, &at0) ||
      wrote != pid.size()) {
    r.err = win32::errno_from(::GetLastError());
    ::CloseHandle(h);
    return r;
  }
  r.outcome = LockTaken::Outcome::kTaken;
  r.lock.emplace(LockFile(h));
  return r;
}

LockFile::LockFile(LockFile&& other) noexcept : handle_(other.handle_) {
  other.handle_ = INVALID_HANDLE_VALUE;
}

LockFile::~LockFile() {
  if (handle_ == INVALID_HANDLE_VALUE) return;
  // The pid goes first, so that nobody is named as holder once we are gone.
  truncate_to(handle_, 0);
  ::CloseHandle(handle_);
}

}  // namespace qv
