// Audit lines through syslog (audit_text.cpp: what both systems share).
#include "platform/audit_log.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace qv {

bool audit_reachable(const char* socket_path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string_view path(socket_path);
  if (path.size() >= sizeof addr.sun_path) return false;
  path.copy(addr.sun_path, path.size());
  // syslog(3) tries a datagram socket first, then a stream.
  for (int type : {SOCK_DGRAM, SOCK_STREAM}) {
    const int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    if (fd < 0) continue;
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    if (ok) return true;
  }
  return false;
}

std::string audit_unreachable_reason() { return "there is no system log at /dev/log"; }

void audit_log(const char* ident, std::string_view line) {
  ::openlog(ident, LOG_PID, LOG_USER);
  ::syslog(LOG_NOTICE, "%s", audit_safe(line).c_str());
  ::closelog();
}

std::string audit_user() {
  std::string uid = std::to_string(::geteuid());
  // LOGNAME goes before USER; an empty variable counts as missing.
  for (const char* name : {"LOGNAME", "USER"})
    if (const char* v = std::getenv(name); v && *v) return std::string(v) + "(" + uid + ")";
  return uid;
}

std::string audit_terminal() {
  // Any one of the three descriptors still on a terminal is enough, so redirected input alone does
  // not lose the name.
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    if (const char* name = ::ttyname(fd)) return name;
  return "-";
}

}  // namespace qv
