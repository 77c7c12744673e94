// Reading the pointer of a set published by pointer.
#include "sets/live_version.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace qv {

std::optional<long> version_number(const std::string& name) {
  const size_t v = name.rfind(".v");
  if (name.size() < 5 || name[0] != '.' || v == std::string::npos || v < 2) return std::nullopt;
  const std::string digits = name.substr(v + 2);
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  if (name.find_first_of("/\\") != std::string::npos) return std::nullopt;
  return std::stol(digits);
}

LiveVersion live_version(const std::string& set_dir) {
  LiveVersion out;
  const std::string path = (std::filesystem::path(set_dir) / kLivePointer).string();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return out;
    out.kind = LiveVersion::Kind::kBad;
    out.why = path + ": " + std::strerror(errno);
    return out;
  }
  char buf[256];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  std::string name = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  if (!name.empty() && name.back() == '\n') name.pop_back();
  if (n < 0 || n == static_cast<ssize_t>(sizeof buf) || !version_number(name)) {
    out.kind = LiveVersion::Kind::kBad;
    out.why = path + ": names no version of the set";
    return out;
  }
  // The versions stand beside the set directory itself, also when the set
  // was reached through a symbolic link.
  std::error_code ec;
  std::filesystem::path real = std::filesystem::canonical(set_dir, ec);
  if (ec) real = std::filesystem::absolute(set_dir, ec);
  out.kind = LiveVersion::Kind::kPointed;
  out.dir = (real.parent_path() / name).string();
  return out;
}

std::string live_dir_of(const std::string& set_dir) {
  LiveVersion live = live_version(set_dir);
  if (live.kind == LiveVersion::Kind::kBad) throw std::runtime_error(live.why);
  return live.kind == LiveVersion::Kind::kPointed ? live.dir : set_dir;
}

}  // namespace qv
