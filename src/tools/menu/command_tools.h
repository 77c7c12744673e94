// What the POSIX driver gives the commands it runs: the small programs
// pause and cls (this very program, started under those names through links
// in a private directory; driver_host.h's run_as_tool does their work) and a
// private file for a script's text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv::driver {

// A private directory (mode 0700) in `parent` holding the links pause and
// cls to this program; removed with the object. Empty path() when it could
// not be made (the shell functions and a script's PATH then go without).
class ToolDir {
 public:
  explicit ToolDir(const std::string& parent);
  ~ToolDir();
  ToolDir(const ToolDir&) = delete;
  ToolDir& operator=(const ToolDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  void remove();
  std::string path_;
};

// Writes a script's text into a new private file (mode 0700) in `dir`;
// its path, or nullopt with `error` set.
std::optional<std::string> write_script(const std::string& dir, std::string_view text,
                                        std::string* error);

}  // namespace qv::driver
