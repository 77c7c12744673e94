// Whole-file reads and writes on the host, never leaving a file half-written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv {

// Writes all of `bytes` to `fd`, again after an interruption or a short
// write; false when the descriptor takes no more.
bool write_all(int fd, std::string_view bytes);

// Replaces (or creates) `host_path` with `bytes`: the bytes go to a new file
// beside it, which is flushed and renamed over the old one, so the path
// always holds either its old content or all of the new. When that fails and
// `remove_on_failure` is set, the old file is removed as well, so no stale
// content remains.
enum class WriteResult {
  kWritten,       // all of `bytes` is in the file
  kCannotCreate,  // no file could be created beside it (errno tells why)
  kFailed,        // the new content could not be written in full
};
WriteResult replace_file(const std::string& host_path, std::string_view bytes,
                         bool remove_on_failure);

// The step of replace_file that does the replacing: a new file beside
// `host_path` with access `mode`, written, flushed to the disk, and renamed
// over it. On any failure the new file is removed and `host_path` is as it
// was.
WriteResult write_replacing(const std::string& host_path, std::string_view bytes, unsigned mode);

// Removes the new files that replace_file (and
// the index builder) leave beside their target when a run is killed
// between creating and renaming them: names of the form "<file>.XXXXXX"
// (six letters or digits) for the files this program replaces, regular
// files owned by this user and last changed before this run began.
// replace_file calls it for its directory (a few writes a run, so the look
// through the directory costs nothing that counts); `host_path` names a file
// there.
void remove_stale_temps_beside(const std::string& host_path);
// The names whose leftovers remove_stale_temps_beside() takes (compared
// without regard to case).
inline constexpr const char* kReplacedFiles[] = {"choice1.bat", "choice2.bat", "settings.dat",
                                                 "vrx.ntx", "vrxtitle.ntx"};

// The whole content of `host_path`, or nullopt when it cannot be read.
std::optional<std::string> read_whole_file(const std::string& host_path);

}  // namespace qv
