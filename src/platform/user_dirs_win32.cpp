// The user's batch and state directories on Windows, under %LOCALAPPDATA%,
// and their checks by owner and DACL.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/host_paths.h"
#include "platform/user_dirs.h"
#include "platform/win32_security.h"
#include "platform/win32_text.h"

namespace qv {
namespace {

// The variable's value, "" when unset or not an absolute path; "/"
// between its components, as every host path here has.
std::string absolute_env(const wchar_t* name) {
  const DWORD n = ::GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) return "";
  std::wstring wide(n, L'\0');
  const DWORD got = ::GetEnvironmentVariableW(name, wide.data(), n);
  if (got == 0 || got >= n) return "";
  wide.resize(got);
  std::string v = win32::narrow(wide);
  std::replace(v.begin(), v.end(), '\\', '/');
  while (v.size() > 3 && v.back() == '/') v.pop_back();
  return host::is_absolute(v) ? v : "";
}

// What kind of entry is at `path`, the entry itself (a link not followed).
enum class Entry { kMissing, kLink, kDirectory, kFile };

Entry entry_at(const std::string& path) {
  const DWORD a = ::GetFileAttributesW(win32::widen(path).c_str());
  if (a == INVALID_FILE_ATTRIBUTES) {
    win32::failed();
    return Entry::kMissing;
  }
  if (a & FILE_ATTRIBUTE_REPARSE_POINT) return Entry::kLink;
  return (a & FILE_ATTRIBUTE_DIRECTORY) ? Entry::kDirectory : Entry::kFile;
}

// The length of the root that every path below it shares: "C:/", or
// "//server/share/".
size_t root_length(const std::string& path) {
  if (path.size() >= 3 && path[1] == ':') return 3;
  const size_t server_end = path.find_first_of("/\\", 2);
  if (server_end == std::string::npos) return path.size();
  const size_t share_end = path.find_first_of("/\\", server_end + 1);
  return share_end == std::string::npos ? path.size() : share_end + 1;
}

std::string error_text() { return std::strerror(errno); }

}  // namespace

UserEnv UserEnv::from_environment() {
  UserEnv e;
  e.uid = current_user();
  e.local_app_data = absolute_env(L"LOCALAPPDATA");
  return e;
}

std::optional<std::string> unsafe_dir_reason(const std::string& path, const UserId& uid) {
  switch (entry_at(path)) {
    case Entry::kMissing: return error_text();
    case Entry::kLink: return std::string("it is a symbolic link");
    case Entry::kFile: return std::string("it is not a directory");
    case Entry::kDirectory: break;
  }
  const auto facts = win32::path_access_facts(path, uid);
  if (!facts) return error_text();
  if (!facts->owner_trusted) return std::string("it belongs to another user");
  if (facts->others_can_write) return std::string("others can write it");
  return std::nullopt;
}

std::optional<std::string> unsafe_batch_reason(const std::string& path, const UserId& uid) {
  switch (entry_at(path)) {
    case Entry::kMissing: return error_text();
    case Entry::kLink: return std::string("it is a symbolic link");
    case Entry::kDirectory: return std::string("it is not a regular file");
    case Entry::kFile: break;
  }
  const auto facts = win32::path_access_facts(path, uid);
  if (!facts) return error_text();
  if (!facts->owner_is_user) return std::string("it belongs to another user");
  return std::nullopt;
}

bool is_private_dir(const std::string& path, const UserId& uid) {
  if (entry_at(path) != Entry::kDirectory) return false;
  const auto facts = win32::path_access_facts(path, uid);
  return facts && facts->owner_is_user && !facts->others_can_write;
}

// Opened shared for delete, so that a writer may replace the file meanwhile.
std::optional<std::string> read_private_file(const std::string& path, const UserId& uid,
                                             size_t max_size) {
  const HANDLE h = ::CreateFileW(win32::widen(path).c_str(), GENERIC_READ | READ_CONTROL,
                                 FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<std::string> out;
  BY_HANDLE_FILE_INFORMATION info{};
  const auto facts = win32::path_access_facts(path, uid);
  if (::GetFileInformationByHandle(h, &info) &&
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
      facts && facts->owner_is_user && !facts->others_can_write) {
    const uint64_t size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size <= max_size) {
      std::string bytes(static_cast<size_t>(size), '\0');
      size_t got = 0;
      while (got < bytes.size()) {
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - got, 1u << 20));
        if (!::ReadFile(h, bytes.data() + got, want, &n, nullptr) || n == 0) break;
        got += n;
      }
      if (got == bytes.size()) out = std::move(bytes);
    }
  }
  ::CloseHandle(h);
  return out;
}

bool make_private_dir(const std::string& path, const UserId& uid, std::string* error) {
  if (!host::is_absolute(path)) {
    *error = "no absolute directory to make";
    return false;
  }
  for (size_t i = root_length(path) + 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/' && path[i] != '\\') continue;
    const std::string part = path.substr(0, i);
    if (!win32::create_private_directory(part, uid) && errno != EEXIST) {
      *error = part + ": " + error_text();
      return false;
    }
  }
  if (!is_private_dir(path, uid)) {
    *error = path + ": " + unsafe_dir_reason(path, uid).value_or("it belongs to another user");
    return false;
  }
  return true;
}

std::string private_batch_dir(const UserEnv& env) {
  if (env.local_app_data.empty()) return "";
  return env.local_app_data + "/Quorvane/batch";
}

std::string state_dir(const UserEnv& env) {
  if (env.local_app_data.empty()) return "";
  return env.local_app_data + "/Quorvane";
}

// The start directory is not used: on Windows the menus' directory is
// usually open to every user of the machine, and the hand-off files are the
// user's own.
std::optional<std::string> default_batch_dir(const std::string&, const UserEnv& env,
                                             std::string* error) {
  const std::string dir = private_batch_dir(env);
  if (!make_private_dir(dir, env.uid, error)) return std::nullopt;
  return dir;
}

}  // namespace qv
