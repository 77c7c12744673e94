// Whole-file reads and writes on the host, never leaving a file half-written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv {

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

// The whole content of `host_path`, or nullopt when it cannot be read.
std::optional<std::string> read_whole_file(const std::string& host_path);

}  // namespace qv
