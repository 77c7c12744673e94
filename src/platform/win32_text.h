// What the Win32 forms of the host layer share: UTF-8 paths as the UTF-16
// the system takes and back, and the system's error codes as errno values.
// Built for Windows only.
#pragma once

#include <string>
#include <string_view>

namespace qv::win32 {

// `utf8` as UTF-16 (bytes that are not UTF-8 become U+FFFD).
std::wstring widen(std::string_view utf8);
// `wide` as UTF-8.
std::string narrow(std::wstring_view wide);
// The errno value for a system error code (GetLastError), EIO for any the
// callers have no name for.
int errno_from(unsigned long code);
// Sets errno from GetLastError() and returns false, for `return failed();`.
bool failed();

}  // namespace qv::win32
