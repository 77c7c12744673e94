// Audit lines appended to a file of the user's on Windows.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/audit_log.h"
#include "platform/user_id.h"
#include "platform/win32_text.h"

namespace qv {
namespace {

std::string audit_dir() {
  const char* base = std::getenv("LOCALAPPDATA");
  if (!base || !*base) return "";
  return std::string(base) + "\\Quorvane";
}

bool have_dir(const std::string& dir) {
  if (dir.empty()) return false;
  if (::CreateDirectoryW(win32::widen(dir).c_str(), nullptr)) return true;
  const DWORD attributes = ::GetFileAttributesW(win32::widen(dir).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string stamp() {
  SYSTEMTIME t;
  ::GetLocalTime(&t);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay,
                t.wHour, t.wMinute, t.wSecond);
  return buf;
}

}  // namespace

std::string audit_file_path() {
  const std::string dir = audit_dir();
  return dir.empty() ? "" : dir + "\\audit.log";
}

bool audit_reachable(const char*) { return have_dir(audit_dir()); }

std::string audit_unreachable_reason() {
  const std::string file = audit_file_path();
  return file.empty() ? "LOCALAPPDATA is not set, so there is no audit file"
                      : "the directory of the audit file " + file + " cannot be made";
}

void audit_log(const char* ident, std::string_view line) {
  if (!have_dir(audit_dir())) return;
  const HANDLE h = ::CreateFileW(win32::widen(audit_file_path()).c_str(), FILE_APPEND_DATA,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  const std::string text = stamp() + " " + ident + "[" + std::to_string(::GetCurrentProcessId()) +
                           "]: " + audit_safe(line) + "\r\n";
  DWORD n = 0;
  ::WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
  ::CloseHandle(h);
}

std::string audit_user() { return user_label(); }

std::string audit_terminal() {
  DWORD mode = 0;
  for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE})
    if (::GetConsoleMode(::GetStdHandle(which), &mode)) return "console";
  return "-";
}

}  // namespace qv
