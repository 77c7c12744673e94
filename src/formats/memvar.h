// The memory-variable file: named, typed values saved by SAVE and read back
// by RESTORE (the settings file settings.dat is one).
//
// The file is a sequence of records in ascending byte order of the names,
// then one byte 0x1A. All numbers are little-endian. Each record is a 32-byte
// header followed by the value:
//
//   OFFSET  SIZE  CONTENT
//        0    11  name, upper case, ended by NUL (at most 10 characters);
//                 bytes after the NUL are not significant
//       11     1  type: 0xC3 'C'haracter, 0xCE 'N'umeric, 0xC4 'D'ate,
//                 0xCC 'L'ogical (the letter with the high bit set)
//       12     4  zero
//       16     1  C: low byte of the value size; N: width; D, L: 1
//       17     1  C: high byte of the value size; N: decimals; D, L: 0
//       18    14  zero
//       32     *  the value:
//                   C  value size bytes: the characters (NUL allowed), then NUL
//                   N  8 bytes, IEEE 754 double
//                   D  8 bytes, IEEE 754 double: Julian day number; 0.0 empty
//                      (1.0E+99 also reads as empty)
//                   L  1 byte, 1 true, 0 false (read also: T, Y true and
//                      F, N false, either case; any other byte is damage:
//                      RESTORE gives such a record no value)
//
// Example: the logical XALLOWESC = true is
//   58 41 4C 4C 4F 57 45 53 43 00 00  CC  00 00 00 00  01 00  00 x14  01
//
// Reading stops at the first header that is not 32 whole bytes (the end byte
// ends the file that way). A type code is read without its high bit. Any
// other type reads no value bytes and gives no value. A record whose value
// is cut short by the end of the file gives no value and ends the reading:
// what it would have held is unknown, and the names before it stand.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::memvar {

enum class Type : char { kCharacter = 'C', kNumeric = 'N', kDate = 'D', kLogical = 'L' };

struct Record {
  std::string name;  // upper case, at most 10 characters
  Type type = Type::kLogical;
  std::string text;      // kCharacter; at most 65534 characters
  double number = 0;     // kNumeric; kDate: the day number
  uint8_t width = 10;    // kNumeric
  uint8_t decimals = 0;  // kNumeric
  bool logical = false;  // kLogical
  bool operator==(const Record&) const = default;
};

inline constexpr size_t kMaxText = 65534;

// Records of one kind each, for whoever writes a file of them.
inline Record logical_record(std::string name, bool v) {
  Record r;
  r.name = std::move(name);
  r.type = Type::kLogical;
  r.logical = v;
  return r;
}
inline Record number_record(std::string name, double v) {
  Record r;
  r.name = std::move(name);
  r.type = Type::kNumeric;
  r.number = v;
  return r;
}
inline Record text_record(std::string name, std::string text) {
  Record r;
  r.name = std::move(name);
  r.type = Type::kCharacter;
  r.text = std::move(text);
  return r;
}

// The file bytes for `records`, in the order given, with the end byte.
// Texts longer than kMaxText are cut to it.
std::string encode(const std::vector<Record>& records);

struct Decoded {
  std::vector<Record> records;  // records with a value, in file order
  bool cut_short = false;       // the last record's value ran past the end
  // Positions in `records` of logicals whose byte is of no known form
  // (their `logical` is whether the byte is non-zero): damage, not a value.
  std::vector<size_t> damaged;
};
Decoded decode(std::string_view file);

// A logical's value byte: 1 or 0 as SAVE writes it, or a letter of the
// table logicals (T, Y true; F, N false; either case) as other writers
// leave it; nullopt for any other byte.
std::optional<bool> logical_byte(char c);

}  // namespace qv::memvar
