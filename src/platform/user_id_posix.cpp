// The user as a POSIX user number.
#include <unistd.h>

#include "platform/user_id.h"

namespace qv {

UserId current_user() { return ::geteuid(); }

std::string user_text(const UserId& user) { return std::to_string(user); }

}  // namespace qv
