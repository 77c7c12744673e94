// Resolved paths, private temporary directories and removals on Windows.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <random>

#include "platform/host_entries.h"
#include "platform/host_paths.h"
#include "platform/user_id.h"
#include "platform/win32_security.h"
#include "platform/win32_text.h"

namespace qv::host {
namespace {

// "\\?\C:\dir" as "C:/dir", "\\?\UNC\server\share" as "//server/share".
std::string plain_path(std::wstring wide) {
  if (wide.rfind(L"\\\\?\\UNC\\", 0) == 0)
    wide = L"\\\\" + wide.substr(8);
  else if (wide.rfind(L"\\\\?\\", 0) == 0)
    wide = wide.substr(4);
  std::string out = win32::narrow(wide);
  std::replace(out.begin(), out.end(), '\\', '/');
  if (out.size() >= 2 && out[1] == ':' && out[0] >= 'a' && out[0] <= 'z')
    out[0] = static_cast<char>(out[0] - 'a' + 'A');
  if (out.size() > 3 && out.back() == '/') out.pop_back();
  return out;
}

std::string temp_base() {
  wchar_t buffer[MAX_PATH + 2];
  const DWORD n = ::GetTempPathW(MAX_PATH + 2, buffer);
  if (n == 0 || n > MAX_PATH + 1) return "";
  return plain_path(std::wstring(buffer, n));
}

}  // namespace

std::optional<std::string> resolved(const std::string& path) {
  const HANDLE h = ::CreateFileW(win32::widen(path).c_str(), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    win32::failed();
    return std::nullopt;
  }
  std::wstring wide(MAX_PATH, L'\0');
  DWORD n = ::GetFinalPathNameByHandleW(h, wide.data(), static_cast<DWORD>(wide.size()),
                                        FILE_NAME_NORMALIZED);
  if (n >= wide.size()) {
    wide.resize(n + 1);
    n = ::GetFinalPathNameByHandleW(h, wide.data(), static_cast<DWORD>(wide.size()),
                                    FILE_NAME_NORMALIZED);
  }
  ::CloseHandle(h);
  // Where the system cannot name the final path, the full path name of an
  // entry that is there.
  if (n == 0 || n >= wide.size()) return canonical(path);
  wide.resize(n);
  return plain_path(wide);
}

std::optional<std::pair<uint64_t, uint64_t>> identity(const std::string& path) {
  const HANDLE h = ::CreateFileW(win32::widen(path).c_str(), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = ::GetFileInformationByHandle(h, &info) != 0;
  ::CloseHandle(h);
  if (!ok) return std::nullopt;
  return std::pair<uint64_t, uint64_t>{
      info.dwVolumeSerialNumber,
      (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::string make_private_temp_dir(std::string_view prefix) {
  const std::string base = temp_base();
  if (base.empty()) return "";
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::mt19937 pick(seed());
  std::uniform_int_distribution<size_t> letter(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string dir = base + "/" + std::string(prefix) + "-";
    for (int i = 0; i < 6; ++i) dir.push_back(kLetters[letter(pick)]);
    if (win32::create_private_directory(dir, current_user())) return dir;
    if (errno != EEXIST) return "";
  }
  return "";
}

bool remove_directory(const std::string& path) {
  return ::RemoveDirectoryW(win32::widen(path).c_str()) != 0 || win32::failed();
}

bool kept_out_of_names(char c) {
  return static_cast<unsigned char>(c) < 32 ||
         std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
}

}  // namespace qv::host
