// Offsets of the named parts of table and index files, for tests that
// damage a sound file in one place. A case says what it damages (record 3's
// deletion flag, the record number of entry 1 of the root page) and the
// offset comes from the file's own header bytes, read here without the
// readers under test, instead of from sums by hand.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "formats/bytes.h"

namespace qv::test {

// The fixed fields of a table file's header, and the parts of the 32-byte
// field descriptors that follow it from byte 32 on.
namespace dbf_at {
inline constexpr size_t kVersion = 0;
inline constexpr size_t kDate = 1;  // year, month, day: one byte each
inline constexpr size_t kRecordCount = 4;
inline constexpr size_t kHeaderLength = 8;
inline constexpr size_t kRecordLength = 10;
inline constexpr size_t kDescriptors = 32;
inline constexpr size_t kDescriptorSize = 32;
// Within a descriptor.
inline constexpr size_t kName = 0;
inline constexpr size_t kType = 11;
inline constexpr size_t kWidth = 16;
inline constexpr size_t kDecimals = 17;

// Part `part` of the descriptor of field `i` (from 0).
inline size_t descriptor(size_t i, size_t part) {
  return kDescriptors + i * kDescriptorSize + part;
}
}  // namespace dbf_at

// Where the records and their fields lie in one table file.
class TableOffsets {
 public:
  explicit TableOffsets(std::string_view file)
      : header_length_(bytes::u16(file, dbf_at::kHeaderLength)),
        record_length_(bytes::u16(file, dbf_at::kRecordLength)) {
    size_t offset = 1;  // after the deletion flag
    for (size_t i = 0; dbf_at::descriptor(i, 0) < header_length_; ++i) {
      const size_t at = dbf_at::descriptor(i, 0);
      if (file[at] == '\x0D') break;
      const std::string_view name = file.substr(at + dbf_at::kName, 11);
      const auto low = static_cast<uint8_t>(file[at + dbf_at::kWidth]);
      const auto high = static_cast<uint8_t>(file[at + dbf_at::kDecimals]);
      const size_t width = file[at + dbf_at::kType] == 'C' ? low + 256u * high : low;
      fields_.push_back({std::string(name.substr(0, name.find('\0'))), offset});
      offset += width;
    }
  }

  size_t header_length() const { return header_length_; }
  size_t record_length() const { return record_length_; }
  // The deletion flag of record `n` (from 1): where the record begins.
  size_t record(uint32_t n) const { return header_length_ + (n - 1) * size_t{record_length_}; }
  // Field `name` of record `n`.
  size_t field(uint32_t n, std::string_view name) const {
    for (const Field& f : fields_)
      if (f.name == name) return record(n) + f.offset;
    throw std::invalid_argument("no field " + std::string(name) + " in the table");
  }

 private:
  struct Field {
    std::string name;
    size_t offset;  // within the record
  };
  uint16_t header_length_;
  uint16_t record_length_;
  std::vector<Field> fields_;
};

// The header fields of an index file.
namespace ntx_at {
inline constexpr size_t kSignature = 0;
inline constexpr size_t kCounter = 2;
inline constexpr size_t kRoot = 4;
inline constexpr size_t kFreeList = 8;
inline constexpr size_t kItemSize = 12;
inline constexpr size_t kKeySize = 14;
inline constexpr size_t kDecimals = 16;
inline constexpr size_t kMaxKeys = 18;
inline constexpr size_t kHalf = 20;
inline constexpr size_t kExpression = 22;
}  // namespace ntx_at

// Where the parts of the tree pages lie in one index file: a page's key
// count, its offset entries, and the item slot each entry addresses (child
// reference, record number, key).
class IndexOffsets {
 public:
  explicit IndexOffsets(std::string_view file) : file_(file) {}

  size_t root() const { return bytes::u32(file_, ntx_at::kRoot); }
  size_t key_size() const { return bytes::u16(file_, ntx_at::kKeySize); }
  // The key count of the page at `page`.
  size_t key_count(size_t page) const { return page; }
  // Offset entry `i` of the page (from 0).
  size_t entry(size_t page, size_t i) const { return page + 2 + 2 * i; }
  // The item slot that entry `i` addresses, and its parts.
  size_t item(size_t page, size_t i) const { return page + bytes::u16(file_, entry(page, i)); }
  size_t child(size_t page, size_t i) const { return item(page, i); }
  size_t recno(size_t page, size_t i) const { return item(page, i) + 4; }
  size_t key(size_t page, size_t i) const { return item(page, i) + 8; }

 private:
  std::string file_;
};

}  // namespace qv::test
