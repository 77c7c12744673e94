// The single place where damage in a stored file is reported.
#include "formats/corrupt.h"

namespace qv::formats {
namespace {

// Builds the exception for damage in a stored file: corrupt() throws a Corrupt whose message joins
// the kind's name, the offset and the reason.
const char* kind_name(FileKind kind) {
  switch (kind) {
    case FileKind::kTable: return "table";
    case FileKind::kMemo: return "memo file";
    case FileKind::kIndex: return "index";
  }
  return "file";
}

}  // namespace

// The base class is initialised before reason_, so the message is built from reason before it is
// moved away.
Corrupt::Corrupt(FileKind kind, uint64_t offset, std::string reason)
    : std::runtime_error(std::string(kind_name(kind)) + " damaged at offset " +
                         std::to_string(offset) + ": " + reason),
      kind_(kind),
      offset_(offset),
      reason_(std::move(reason)) {}

void corrupt(FileKind kind, uint64_t offset, std::string_view reason) {
  throw Corrupt(kind, offset, std::string(reason));
}

}  // namespace qv::formats
