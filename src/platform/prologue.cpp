// The start-up prologue of the three programs: what both systems share
// (prologue_posix.cpp and prologue_win32.cpp hold the rest).
#include "platform/prologue.h"

#include <cstdio>
#include <cstdlib>

namespace qv::prologue {
void refuse(std::string_view program, const std::string& reason) {
  std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(program.size()), program.data(),
               reason.c_str());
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
