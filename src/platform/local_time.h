// The local time of a moment, the same on every system (localtime_r on
// POSIX, localtime_s on Windows).
#pragma once

#include <ctime>

namespace qv {

// `t` in the local time zone; all zero when the system cannot convert it.
std::tm local_time(std::time_t t);

}  // namespace qv
