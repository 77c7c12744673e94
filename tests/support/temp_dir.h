// A temporary directory for one test, removed with everything in it.
#pragma once

#include <string>
#include <string_view>

namespace qv::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // `rel` below the directory.
  std::string at(std::string_view rel) const { return path_ + "/" + std::string(rel); }
  // Creates directory `rel` (and its parents).
  std::string mkdir(std::string_view rel) const;
  // Writes `bytes` to file `rel`.
  void write(std::string_view rel, std::string_view bytes) const;
  // The bytes of file `rel`; throws when it cannot be read.
  std::string read(std::string_view rel) const;
  bool exists(std::string_view rel) const;

 private:
  std::string path_;
};

}  // namespace qv::test
