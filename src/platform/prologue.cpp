// The start-up prologue of the three programs: what both systems share
// (prologue_posix.cpp and prologue_win32.cpp hold the rest).
#include "platform/prologue.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qv::prologue {
void refuse(std::string_view program, const std::string& reason) {
  std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(program.size()), program.data(),
               reason.c_str());
}

std::optional<std::string> enter_start_directory(std::string_view program, std::string_view named,
                                                 std::string_view other_way) {
  std::string dir(named);
  if (dir.empty())
    if (const char* sets = std::getenv("QUORVANE_SETS"); sets && *sets) dir = sets;
  if (!dir.empty() && !enter_directory(dir)) {
    refuse(program, "cannot enter the directory of the sets " + dir + ": " + std::strerror(errno));
    return std::nullopt;
  }
  auto name = current_directory();
  if (!name)
    refuse(program, std::string("the current directory has no name the system can give (") +
                        std::strerror(errno) + "); start in another directory or " +
                        std::string(other_way));
  return name;
}

std::optional<DosFs::DriveMap> drives_from_environment(std::string_view program) {
  const char* spec = std::getenv("QUORVANE_DRIVES");
  std::string error;
  auto drives = DosFs::parse_drives(spec ? spec : "", &error);
  if (!drives) refuse(program, "QUORVANE_DRIVES: " + error);
  return drives;
}

std::optional<Start> screen_program_start(std::string_view program) {
  auto dir = enter_start_directory(program, "", "set QUORVANE_SETS");
  if (!dir || !terminal_ready(program)) return std::nullopt;
  auto drives = drives_from_environment(program);
  if (!drives) return std::nullopt;
  return Start{std::move(*dir), std::move(*drives)};
}

}  // namespace qv::prologue
