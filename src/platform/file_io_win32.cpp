// Open host files on Windows: CreateFileW with every share mode (other
// openers, and a replace that renames over the file, are kept apart by the
// locks, not by the share modes), ReadFile/WriteFile at OVERLAPPED offsets on
// a synchronous handle, and LockFileEx/UnlockFileEx, which file shares pass
// on to the server for all its clients.
//
// LockFileEx locks stack on one handle (each needs its own unlock), where a
// POSIX lock taken again is the same lock: the locks this handle holds are
// kept, so that a byte locked twice in one kind is one lock, as on POSIX.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <random>

#include "platform/file_io.h"
#include "platform/win32_text.h"

namespace qv {

struct HostFile::State {
  HANDLE handle;
  std::map<uint64_t, LockKind> held;
};

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

OVERLAPPED at_offset(uint64_t at) {
  OVERLAPPED ov{};
  ov.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
  ov.OffsetHigh = static_cast<DWORD>(at >> 32);
  return ov;
}

HANDLE open_handle(const std::string& path, DWORD access, DWORD disposition) {
  return ::CreateFileW(win32::widen(path).c_str(), access, kShareAll, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool lock_byte(HANDLE h, uint64_t at, LockKind kind, bool wait) {
  OVERLAPPED ov = at_offset(at);
  DWORD flags = kind == LockKind::kExclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0;
  if (!wait) flags |= LOCKFILE_FAIL_IMMEDIATELY;
  if (::LockFileEx(h, flags, 0, 1, 0, &ov)) return true;
  return win32::failed();
}

void unlock_byte(HANDLE h, uint64_t at) {
  OVERLAPPED ov = at_offset(at);
  ::UnlockFileEx(h, 0, 1, 0, &ov);
}

char random_alnum(std::mt19937& gen) {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  return kChars[std::uniform_int_distribution<size_t>(0, sizeof kChars - 2)(gen)];
}

}  // namespace

std::optional<HostFile> HostFile::open(const std::string& path, Mode mode) {
  const DWORD access = GENERIC_READ | (mode == Mode::kReadWrite ? GENERIC_WRITE : 0);
  const HANDLE h = open_handle(path, access, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    // A directory cannot be opened this way at all: say what it is.
    const DWORD attributes = ::GetFileAttributesW(win32::widen(path).c_str());
    const bool dir =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    errno = dir ? EISDIR : win32::errno_from(code);
    return std::nullopt;
  }
  if (::GetFileType(h) != FILE_TYPE_DISK) {
    ::CloseHandle(h);
    errno = EACCES;
    return std::nullopt;
  }
  return HostFile(new State{h, {}});
}

std::optional<HostFile> HostFile::open_locked(const std::string& path, Mode mode, uint64_t at,
                                              LockKind kind, uint64_t* size) {
  auto file = open(path, mode);
  if (!file) return std::nullopt;
  if (!file->try_lock(at, kind)) return std::nullopt;
  *size = file->size();
  return file;
}

std::optional<HostFile> HostFile::open_any(const std::string& path) {
  const HANDLE h = open_handle(path, GENERIC_READ, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) {
    win32::failed();
    return std::nullopt;
  }
  return HostFile(new State{h, {}});
}

std::optional<HostFile> HostFile::create_beside(const std::string& path, std::string* made) {
  std::random_device seed;
  std::mt19937 gen(seed() ^ static_cast<unsigned>(::GetTickCount64()) ^
                   static_cast<unsigned>(::GetCurrentProcessId()));
  for (int tries = 0; tries < 100; ++tries) {
    std::string temp = path + ".";
    for (int i = 0; i < 6; ++i) temp += random_alnum(gen);
    const HANDLE h = open_handle(temp, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
    if (h != INVALID_HANDLE_VALUE) {
      *made = std::move(temp);
      return HostFile(new State{h, {}});
    }
    const DWORD code = ::GetLastError();
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
      errno = win32::errno_from(code);
      return std::nullopt;
    }
  }
  errno = EEXIST;
  return std::nullopt;
}

bool HostFile::close() {
  if (!state_) return true;
  for (const auto& [at, kind] : state_->held) unlock_byte(state_->handle, at);
  const bool ok = ::CloseHandle(state_->handle) != 0 || win32::failed();
  delete state_;
  state_ = nullptr;
  return ok;
}

uint64_t HostFile::size() const {
  LARGE_INTEGER n;
  if (!::GetFileSizeEx(state_->handle, &n) || n.QuadPart < 0) return 0;
  return static_cast<uint64_t>(n.QuadPart);
}

std::string HostFile::read_at(uint64_t at, size_t n) const {
  std::string out(n, '\0');
  size_t got = 0;
  while (got < n) {
    OVERLAPPED ov = at_offset(at + got);
    const DWORD want = static_cast<DWORD>(std::min<size_t>(n - got, 1u << 30));
    DWORD r = 0;
    // At the end of the file ReadFile fails with ERROR_HANDLE_EOF.
    if (!::ReadFile(state_->handle, out.data() + got, want, &r, &ov) || r == 0) break;
    got += r;
  }
  out.resize(got);
  return out;
}

bool HostFile::write_at(uint64_t at, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    OVERLAPPED ov = at_offset(at + done);
    const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD w = 0;
    if (!::WriteFile(state_->handle, bytes.data() + done, want, &w, &ov)) return win32::failed();
    if (w == 0) {
      errno = ENOSPC;
      return false;
    }
    done += w;
  }
  return true;
}

bool HostFile::flush_data() { return ::FlushFileBuffers(state_->handle) != 0 || win32::failed(); }

bool HostFile::set_mode(unsigned) { return true; }

bool HostFile::try_lock(uint64_t at, LockKind kind) {
  const auto it = state_->held.find(at);
  if (it != state_->held.end()) {
    if (it->second == kind) return true;
    // Another kind: the old lock goes first (a POSIX lock changes kind in
    // place; here the two would stack).
    unlock_byte(state_->handle, at);
    state_->held.erase(it);
  }
  if (!lock_byte(state_->handle, at, kind, false)) {
    if (errno == EACCES || errno == EBUSY) errno = EAGAIN;
    return false;
  }
  state_->held[at] = kind;
  return true;
}

void HostFile::wait_lock(uint64_t at, LockKind kind) {
  const auto it = state_->held.find(at);
  if (it != state_->held.end()) {
    if (it->second == kind) return;
    unlock_byte(state_->handle, at);
    state_->held.erase(it);
  }
  if (lock_byte(state_->handle, at, kind, true)) state_->held[at] = kind;
}

void HostFile::unlock(uint64_t at) {
  const auto it = state_->held.find(at);
  if (it == state_->held.end()) return;
  unlock_byte(state_->handle, at);
  state_->held.erase(it);
}

bool HostFile::locked_elsewhere(uint64_t at) const {
  // Windows cannot be asked for a lock: an exclusive lock that can be taken
  // shows that nobody holds one, and is given back at once.
  if (state_->held.count(at)) return false;
  if (!lock_byte(state_->handle, at, LockKind::kExclusive, false)) return true;
  unlock_byte(state_->handle, at);
  return false;
}

bool rename_over(const std::string& from, const std::string& to) {
  return ::MoveFileExW(win32::widen(from).c_str(), win32::widen(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0 ||
         win32::failed();
}

bool remove_host_file(const std::string& path) {
  return ::DeleteFileW(win32::widen(path).c_str()) != 0 || win32::failed();
}

unsigned default_file_mode() { return 0666; }

}  // namespace qv
