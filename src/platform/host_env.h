// Setting and removing this process's environment variables, which the
// programs it starts inherit (setenv on POSIX, _putenv_s on Windows, which
// changes the system's copy as well).
#pragma once

#include <cstdlib>
#include <string>

namespace qv::host {

inline void set_variable(const std::string& name, const std::string& value) {
#ifdef _WIN32
  ::_putenv_s(name.c_str(), value.c_str());
#else
  ::setenv(name.c_str(), value.c_str(), 1);
#endif
}

}  // namespace qv::host
