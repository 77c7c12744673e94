// The host's directories on Windows: attributes, full path names, and the
// entries FindFirstFileW lists, all through UTF-16.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>

#include "platform/host_paths.h"
#include "platform/win32_text.h"

namespace qv::host {
namespace {

DWORD attributes(const std::string& path) {
  return ::GetFileAttributesW(win32::widen(path).c_str());
}

bool letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool separator(char c) { return c == '/' || c == '\\'; }

}  // namespace

std::vector<std::pair<char, std::string>> native_drives() {
  std::vector<std::pair<char, std::string>> out;
  const DWORD mask = ::GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (!(mask & (1u << i))) continue;
    const char letter = static_cast<char>('A' + i);
    out.emplace_back(letter, std::string(1, letter) + ":/");
  }
  // Drive C is there even where the system has none of that letter.
  if (!(mask & (1u << 2))) out.emplace_back('C', "C:/");
  return out;
}

bool is_absolute(std::string_view path) {
  if (path.size() >= 3 && letter(path[0]) && path[1] == ':' && separator(path[2])) return true;
  return path.size() >= 2 && separator(path[0]) && separator(path[1]);
}

bool is_directory(const std::string& path) {
  const DWORD a = attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool is_regular_file(const std::string& path) {
  const DWORD a = attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         (a & FILE_ATTRIBUTE_DEVICE) == 0;
}

bool exists(const std::string& path) { return attributes(path) != INVALID_FILE_ATTRIBUTES; }

namespace {

// What the attributes of a found entry say it is; a reparse point (a link
// or a junction) takes another look.
EntryKind kind_of(DWORD a) {
  if (a & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::kUnknown;
  if (a & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::kDirectory;
  if (a & FILE_ATTRIBUTE_DEVICE) return EntryKind::kOther;
  return EntryKind::kFile;
}

}  // namespace

std::optional<std::string> entry_name(const std::string& dir, const std::string& name,
                                      EntryKind* kind) {
  // A name with a wildcard would match other entries.
  if (name.empty() || name.find_first_of("*?") != std::string::npos) return std::nullopt;
  WIN32_FIND_DATAW found;
  const HANDLE h = ::FindFirstFileW(win32::widen(dir + "/" + name).c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  ::FindClose(h);
  if (kind) *kind = kind_of(found.dwFileAttributes);
  return win32::narrow(found.cFileName);
}

std::optional<DirStamp> dir_stamp(const std::string&) { return std::nullopt; }
bool fine_times(const std::string&) { return false; }
int64_t wall_clock_ns() { return 0; }

bool searchable(const std::string& path) { return is_directory(path); }

std::string canonical(const std::string& path) {
  const std::wstring wide = win32::widen(path);
  const DWORD n = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  const DWORD got = ::GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  if (got == 0 || got >= n) return path;
  full.resize(got);
  std::string out = win32::narrow(full);
  std::replace(out.begin(), out.end(), '\\', '/');
  if (out.size() >= 2 && out[1] == ':' && out[0] >= 'a' && out[0] <= 'z')
    out[0] = static_cast<char>(out[0] - 'a' + 'A');
  // "C:/dir/" names the same directory as "C:/dir"; a drive's root keeps it.
  if (out.size() > 3 && out.back() == '/') out.pop_back();
  return out;
}

bool make_directory(const std::string& path) {
  return ::CreateDirectoryW(win32::widen(path).c_str(), nullptr) != 0;
}

bool list_directory(const std::string& dir,
                    const std::function<void(const std::string&, EntryKind)>& each) {
  WIN32_FIND_DATAW found;
  const HANDLE h = ::FindFirstFileW(win32::widen(dir + "/*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return false;
  do {
    const std::string name = win32::narrow(found.cFileName);
    if (name == "." || name == ".." || name.empty()) continue;
    each(name, kind_of(found.dwFileAttributes));
  } while (::FindNextFileW(h, &found));
  ::FindClose(h);
  return true;
}

}  // namespace qv::host
