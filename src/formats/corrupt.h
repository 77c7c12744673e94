// Damage found in a stored file: the one exception every reader of this
// layer throws, raised from one helper so that a single breakpoint catches it.
//
// Readers check every count and offset where they read it; when a rule does
// not hold they call corrupt() with the file kind, the byte offset where the
// rule broke and the reason. The layer above maps it to its own failure
// report (a damaged index, a table that cannot be opened).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qv::formats {

enum class FileKind { kTable, kMemo, kIndex };

class Corrupt : public std::runtime_error {
 public:
  Corrupt(FileKind kind, uint64_t offset, std::string reason);
  FileKind kind() const { return kind_; }
  uint64_t offset() const { return offset_; }
  const std::string& reason() const { return reason_; }

 private:
  FileKind kind_;
  uint64_t offset_;
  std::string reason_;
};

[[noreturn]] void corrupt(FileKind kind, uint64_t offset, std::string_view reason);

}  // namespace qv::formats
