// The table file (.DBF): header, field descriptors and records.
//
// All numbers are little-endian. The file is a 32-byte header, one 32-byte
// descriptor per field, the byte 0x0D (and usually 0x00), the records, and
// one byte 0x1A after the last record.
//
// Header, 32 bytes at offset 0:
//   OFFSET  SIZE  CONTENT
//        0     1  version: 0x03, or 0x83 with memo fields; any byte whose low
//                 seven bits are 3 is read
//        1     3  date of the last change: year modulo 100, month, day (bytes
//                 holding the numbers; some writers put year - 1900 here)
//        4     4  number of records, unsigned
//        8     2  header length: 32 + 32 x fields + 2 (writers that end the
//                 descriptors with 0x0D alone write + 1)
//       10     2  record length: 1 + the sum of the field widths
//       12    20  zero (other writers keep a code page byte at 29)
//
// Field descriptor, 32 bytes each from offset 32, in record order:
//   OFFSET  SIZE  CONTENT
//        0    11  name, upper case, at most 10 characters, NUL filled
//       11     1  type: C character, N numeric, D date, L logical, M memo;
//                 any other letter occupies its width and has no value
//                 (written back as U)
//       12     4  zero (other writers keep the field's record offset here;
//                 offsets are always recomputed from the widths)
//       16     1  width; for C its low byte
//       17     1  N: decimals; C: high byte of the width (up to 65535)
//       18    14  zero
// The descriptors end at a byte 0x0D within the header length; bytes after
// it up to the header length are filler (usually one 0x00, none, or a
// longer block from other writers). The records begin at the header length,
// so the file must agree with it: the counted records end at the end byte
// 0x1A (other writers may leave bytes after it) or at the end of a file
// without it, or whole records follow them (appended, not yet counted) and
// then one byte 0x1A or none. A missing 0x0D or a header length that
// disagrees with the file is damage.
//
// Record n (from 1) at header length + (n - 1) x record length: byte 0 the
// deletion flag (blank live, "*" deleted; anything else is damage), then
// each field in its width:
//   C  text, left-aligned, blank filled
//   N  decimal number, right-aligned, with the declared decimals
//   D  YYYYMMDD, blanks for an empty date
//   L  T or F; T, t, Y, y read as true
//   M  first block of the memo in the memo file, right-aligned; blank or 0
//      for no memo; any other byte is damage
//
// Example: the header of a table with one field C 300, two records, written
// on 2026-12-20:
//   03 1A 0C 14  02 00 00 00  42 00  2D 01  00 x20
//   descriptor: 4E 41 4D 45 00 00 00 00 00 00 00  43  00 00 00 00  2C 01  00 x14
//   then 0D 00
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/calendar.h"

namespace qv::dbf {

inline constexpr size_t kPrefixSize = 32;
inline constexpr size_t kDescriptorSize = 32;
inline constexpr char kEndOfFile = 0x1A;
inline constexpr size_t kMemoFieldWidth = 10;

struct Field {
  std::string name;  // upper case as stored
  char type = 'C';   // C N D L M, or the letter found for other types
  uint16_t width = 0;
  uint8_t decimals = 0;
  uint32_t offset = 0;  // of its first byte in the record (the flag is byte 0)
};

struct Header {
  uint8_t version = 0x03;
  uint32_t record_count = 0;
  uint16_t header_length = 0;
  uint16_t record_length = 1;
  std::vector<Field> fields;

  bool has_memo() const;
  // Byte offset of record `recno` (from 1).
  uint64_t record_offset(uint32_t recno) const {
    return header_length + static_cast<uint64_t>(recno - 1) * record_length;
  }
  // The field named `name` (without regard to case), or nullptr.
  const Field* find(std::string_view name) const;
};

// The fixed 32 bytes: enough to know how long the whole header is.
// `file_size` is the size of the file they came from.
Header parse_prefix(std::string_view first32, uint64_t file_size);

// One byte of the file at an offset; nullopt past its end.
using ByteAt = std::function<std::optional<char>(uint64_t offset)>;

// The whole header (`bytes` holds header_length bytes) of a file of
// `file_size` bytes. Given `byte_at`, the header may end with filler of any
// length after the 0x0D, and the header length must agree with the file:
// the counted records end at an end byte 0x1A or at the end of a file
// without one, or the file's length, less a last byte 0x1A, is the header
// length plus whole records (appended, not yet counted). Without it only
// the two usual endings (0x0D, 0x0D 0x00) are taken.
Header parse_header(std::string_view bytes, uint64_t file_size, const ByteAt& byte_at = {});

// A field for a new table; checks name, type and width.
struct FieldDef {
  std::string name;
  char type = 'C';
  uint16_t width = 0;
  uint8_t decimals = 0;
};
// A header for new fields (record count 0); nullopt with `why` set when a
// field is not valid (name, type, width, decimals).
std::optional<Header> make_header(const std::vector<FieldDef>& defs, std::string* why);

// The header bytes: version (0x83 when a memo field exists), `today`, counts,
// lengths, descriptors (other types as U) and 0x0D 0x00.
std::string encode_header(const Header& h, Ymd today);
// Only the first 12 bytes (version, date, record count, lengths): what
// changes while the table is in use.
std::string encode_prefix12(const Header& h, Ymd today);

// A record of blanks.
std::string blank_record(const Header& h);

// Field codecs over the field's bytes.
double decode_number(std::string_view bytes);
// The number in the field's width and decimals; nullopt when it does not fit.
std::optional<std::string> encode_number(double value, const Field& f);
// nullopt for blanks or text that is no valid date.
std::optional<Ymd> decode_date(std::string_view bytes);
std::string encode_date(std::optional<Ymd> date);
bool decode_logical(std::string_view bytes);
// What a memo field holds where its bytes are no block number at all: past
// any memo file, so that a reader reports it instead of reading a text.
inline constexpr uint32_t kBadMemoBlock = 0xFFFFFFFF;
// The memo's first block: 0 for none (blanks, NUL bytes, or 0); the digits
// of a number with blanks before or after it; kBadMemoBlock for anything
// else (a damaged byte) and for a number past 32 bits.
uint32_t decode_memo_block(std::string_view bytes);
std::string encode_memo_block(uint32_t block, uint16_t width);

}  // namespace qv::dbf
