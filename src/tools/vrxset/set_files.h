// The files of a set written from its TOML text, a piece of the text at a
// time, and the directory beside a set where vrxset build writes them
// before it takes the set's publish lock.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tools/vrxset/toml_reader.h"

namespace qv::vrxset {

// Writes the set that `text` describes into the host directory `dir`: both
// tables with their memo files and indexes, and settings.dat when the text
// has [settings]. With problems, nothing is put in place and they are
// returned. Throws qv::Failure when a file cannot be written.
TomlStreamResult write_set_files(std::string_view text, std::string_view set_name,
                                 const std::string& dir);

// Only the problems of `text`, with what its heads say; nothing is written.
TomlStreamResult check_set_text(std::string_view text, std::string_view set_name);

// A hidden directory beside a set, ".NAME.build.XXXXXXXX", removed with what
// it holds when the object goes. Making one also removes those that a build
// killed on the way left behind (none of whose entries changed for ten
// minutes).
class BuildDir {
 public:
  // nullopt when none can be made beside `set_dir` (no parent directory,
  // not writable, no name).
  static std::optional<BuildDir> make(const std::string& set_dir);
  BuildDir(BuildDir&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  BuildDir& operator=(BuildDir&& other) noexcept;
  BuildDir(const BuildDir&) = delete;
  ~BuildDir();

  const std::string& path() const { return path_; }
  // Renames every file here into `dir` (on the same file system); false
  // when one cannot be (what was renamed stays renamed).
  bool move_into(const std::string& dir) const;

 private:
  explicit BuildDir(std::string path) : path_(std::move(path)) {}
  void remove();
  std::string path_;
};

}  // namespace qv::vrxset
