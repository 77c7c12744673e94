// The driver's programs for commands, and its private script files.
#include "tools/menu/command_tools.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/host_file.h"
#include "tools/menu/batch.h"
#include "tools/menu/driver_host.h"

namespace qv::driver {
namespace {

constexpr const char* kTools[] = {"pause", "cls"};

std::string own_program() {
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  return n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
}

}  // namespace

ToolDir::ToolDir(const std::string& parent) {
  const std::string self = own_program();
  if (self.empty()) return;
  std::vector<char> name(parent.begin(), parent.end());
  const std::string tail = "/.quorvane-tools-XXXXXX";
  name.insert(name.end(), tail.begin(), tail.end());
  name.push_back('\0');
  if (!::mkdtemp(name.data())) return;  // mkdtemp makes it 0700
  path_ = name.data();
  for (const char* tool : kTools) {
    if (::symlink(self.c_str(), (path_ + "/" + tool).c_str()) != 0) {
      remove();
      return;
    }
  }
}

ToolDir::~ToolDir() { remove(); }

void ToolDir::remove() {
  if (path_.empty()) return;
  for (const char* tool : kTools) ::unlink((path_ + "/" + tool).c_str());
  ::rmdir(path_.c_str());
  path_.clear();
}

std::optional<int> run_as_tool(std::string_view argv0) {
  const size_t slash = argv0.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? argv0 : argv0.substr(slash + 1);
  if (name == "cls") {
    std::fputs("\x1b[H\x1b[2J", stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (name == "pause") {
    std::fputs("Press any key to continue . . .", stdout);
    std::fflush(stdout);
    batch::wait_for_terminal_key();
    std::fputs("\n", stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  return std::nullopt;
}

std::optional<std::string> write_script(const std::string& dir, std::string_view text,
                                        std::string* error) {
  std::vector<char> name(dir.begin(), dir.end());
  const std::string tail = "/.quorvane-script-XXXXXX";
  name.insert(name.end(), tail.begin(), tail.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    *error = std::strerror(errno);
    return std::nullopt;
  }
  const bool ok = ::fchmod(fd, 0700) == 0 && write_all(fd, text);
  const int saved = errno;
  if (::close(fd) != 0 || !ok) {
    *error = std::strerror(ok ? errno : saved);
    ::unlink(name.data());
    return std::nullopt;
  }
  return std::string(name.data());
}

}  // namespace qv::driver
