// The local time on POSIX.
#include "platform/local_time.h"

namespace qv {

std::tm local_time(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

}  // namespace qv
