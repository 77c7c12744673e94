// The local time on Windows.
#include "platform/local_time.h"

namespace qv {

std::tm local_time(std::time_t t) {
  std::tm tm{};
  if (localtime_s(&tm, &t) != 0) tm = std::tm{};
  return tm;
}

}  // namespace qv
