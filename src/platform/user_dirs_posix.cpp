// The user's batch and state directories and their checks, by owner and
// mode bits.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/user_dirs.h"

namespace qv {
namespace {

std::string absolute_env(const char* name) {
  const char* v = std::getenv(name);
  return v && v[0] == '/' ? v : "";
}

}  // namespace

UserEnv UserEnv::from_environment() {
  UserEnv e;
  e.uid = ::geteuid();
  e.runtime_dir = absolute_env("XDG_RUNTIME_DIR");
  e.state_home = absolute_env("XDG_STATE_HOME");
  e.home = absolute_env("HOME");
  return e;
}

std::optional<std::string> unsafe_dir_reason(const std::string& path, const UserId& uid) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return std::string(std::strerror(errno));
  if (S_ISLNK(st.st_mode)) return std::string("it is a symbolic link");
  if (!S_ISDIR(st.st_mode)) return std::string("it is not a directory");
  if (st.st_uid != uid && st.st_uid != 0) return std::string("it belongs to another user");
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return std::string("others can write it");
  return std::nullopt;
}

std::optional<std::string> unsafe_batch_reason(const std::string& path, const UserId& uid) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return std::string(std::strerror(errno));
  if (S_ISLNK(st.st_mode)) return std::string("it is a symbolic link");
  if (!S_ISREG(st.st_mode)) return std::string("it is not a regular file");
  if (st.st_uid != uid) return std::string("it belongs to another user");
  return std::nullopt;
}

bool is_private_dir(const std::string& path, const UserId& uid) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::optional<std::string> read_private_file(const std::string& path, const UserId& uid,
                                             size_t max_size) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st;
  std::optional<std::string> out;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == uid &&
      (st.st_mode & 07777) == 0600 && static_cast<size_t>(st.st_size) <= max_size) {
    std::string bytes(static_cast<size_t>(st.st_size), '\0');
    size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    if (got == bytes.size()) out = std::move(bytes);
  }
  ::close(fd);
  return out;
}

bool make_private_dir(const std::string& path, const UserId& uid, std::string* error) {
  if (path.empty() || path[0] != '/') {
    *error = "no absolute directory to make";
    return false;
  }
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    const std::string part = path.substr(0, i);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      *error = part + ": " + std::strerror(errno);
      return false;
    }
  }
  if (!is_private_dir(path, uid)) {
    *error = path + ": " + unsafe_dir_reason(path, uid).value_or("it belongs to another user");
    return false;
  }
  return true;
}

// A runtime directory counts only when it is the user's own: after `su
// USER` the variable still names the first user's, and it may name one
// that was never made or is long gone.
std::string private_batch_dir(const UserEnv& env) {
  if (!env.runtime_dir.empty() && is_private_dir(env.runtime_dir, env.uid))
    return env.runtime_dir + "/quorvane";
  if (env.home.empty()) return "";
  return env.home + "/.local/state/quorvane/batch";
}

std::string state_dir(const UserEnv& env) {
  if (!env.state_home.empty()) return env.state_home + "/quorvane";
  if (env.home.empty()) return "";
  return env.home + "/.local/state/quorvane";
}

std::optional<std::string> default_batch_dir(const std::string& start, const UserEnv& env,
                                             std::string* error) {
  if (is_private_dir(start, env.uid)) return start;
  const std::string dir = private_batch_dir(env);
  if (!make_private_dir(dir, env.uid, error)) return std::nullopt;
  return dir;
}

}  // namespace qv
