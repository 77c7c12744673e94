// Who the user is, in the host's own terms: a user number on POSIX hosts, a
// security identifier (as its "S-1-5-21-..." string) on Windows. The checks
// that a directory or a batch file is the user's own take one of these.
#pragma once

#include <string>

#ifdef _WIN32
namespace qv {
struct UserId {
  std::string sid;  // "S-1-5-21-...", "" when the process token gave none
  bool operator==(const UserId&) const = default;
};
}  // namespace qv
#else
#include <sys/types.h>
namespace qv {
using UserId = uid_t;
}  // namespace qv
#endif

namespace qv {

// The user this process runs as (the effective user on POSIX hosts, the
// process token's user on Windows).
UserId current_user();
// The user as text for messages: the number, or the identifier's string.
std::string user_text(const UserId& user);
#ifdef _WIN32
// The user as the audit and the driver name it: "NAME(S-1-5-21-...)", the
// identifier alone when the system gives no name.
std::string user_label();
#endif

}  // namespace qv
