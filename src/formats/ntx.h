// The index file (.NTX): a B-tree of 1024-byte pages; page references are
// byte offsets in the file. All numbers are little-endian.
//
// Page 0, the header:
//   OFFSET  SIZE  CONTENT
//        0     2  signature: 6
//        2     2  change counter: 1 when created, + 1 with every update
//        4     4  offset of the root page (1024 in a new file)
//        8     4  offset of the first free page, 0 when none
//       12     2  item size: key size + 8
//       14     2  key size in bytes
//       16     2  decimals of a numeric key, else 0
//       18     2  max: most keys in a page
//       20     2  half: fewest keys in a page other than the root
//       22   256  key expression text, ended by NUL
//      278     1  unique flag (0)
//      279   745  zero
// With e = (1024 - 4) / (key size + 10): max = e - 1 rounded down to even,
// half = (e - 1) / 2 rounded down. Key size 10 gives max 50, half 25; key
// size 6 gives 62 and 31.
//
// Tree page:
//   OFFSET        SIZE                CONTENT
//        0           2                n, the number of keys in the page
//        2           2 x (max + 1)    offsets, from the page start, of the
//                                     item slots in key order: entries 0 to
//                                     n - 1 the keys, entry n the slot that
//                                     carries only the rightmost child
//        2 x max + 4 (max + 1) x item size   the item slots
// Item slot: 4 bytes child page offset (keys before this key; 0 in a leaf),
// 4 bytes record number, key size bytes key.
// A free page keeps the offset of the next free page in the child
// reference of the slot its entry 0 addresses.
//
// Example (key size 6, max 62): a leaf page holding one key "     1" for
// record 1:
//   000: 01 00  80 00 8E 00 9C 00 ...  (entries: slot i at 128 + 14 i)
//   080: 00 00 00 00  01 00 00 00  20 20 20 20 20 31
//
// Keys compare as unsigned bytes over the full key size; equal keys stand
// in the order they were inserted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::ntx {

inline constexpr uint64_t kPageSize = 1024;
inline constexpr uint16_t kSignature = 6;
inline constexpr size_t kHeadSize = 12;  // what a shared reader re-reads
inline constexpr size_t kExpressionSize = 256;
inline constexpr uint16_t kMaxKeySize = 256;

struct Geometry {
  uint16_t max_keys = 0;
  uint16_t half = 0;
};
// Geometry for a key size of 1 to kMaxKeySize.
Geometry geometry(uint16_t key_size);

struct Header {
  uint16_t signature = kSignature;
  uint16_t counter = 1;
  uint32_t root = static_cast<uint32_t>(kPageSize);
  uint32_t free_list = 0;
  uint16_t item_size = 0;
  uint16_t key_size = 0;
  uint16_t decimals = 0;
  uint16_t max_keys = 0;
  uint16_t half = 0;
  std::string expression;
  uint8_t unique = 0;
};

// A header for a new index.
Header make_header(std::string_view expression, uint16_t key_size, uint16_t decimals);
// Page 0 of a file of `file_size` bytes, every field checked.
Header parse_header(std::string_view page0, uint64_t file_size);
std::string encode_header(const Header& h);

// The first 12 bytes: signature, counter, root, free list.
struct Head {
  uint16_t counter = 0;
  uint32_t root = 0;
  uint32_t free_list = 0;
};
Head parse_head(std::string_view first12, const Header& h, uint64_t file_size);
std::string encode_head(const Header& h);

// Whether `offset` can name a tree page of a file of `file_size` bytes.
bool valid_page_offset(uint64_t offset, uint64_t file_size);

// A tree page, decoded: n keys, n record numbers, n + 1 children.
struct Page {
  std::vector<uint32_t> child;  // n + 1 entries; all 0 in a leaf
  std::vector<uint32_t> recno;  // n entries
  std::string keys;             // n x key size bytes

  size_t n() const { return recno.size(); }
  bool leaf() const { return child.empty() || child[0] == 0; }
  std::string_view key(size_t i, size_t key_size) const {
    return std::string_view(keys).substr(i * key_size, key_size);
  }
};

// The page at `page_offset` from its 1024 bytes, every count, slot and child
// reference checked against the header and the file size; the offset
// entries must name every item slot once and the keys stand in order.
Page decode_page(std::string_view bytes, const Header& h, uint64_t page_offset, uint64_t file_size);
// The page bytes in the fresh layout: slot i at 2 x max + 4 + i x item size,
// entry i addressing slot i.
std::string encode_page(const Page& p, const Header& h);

// Key text of a number: written in the key size with its decimals, leading
// blanks as "0"; a negative number has each digit or point c replaced by the
// character 92 - c and each blank or minus by ",", so it sorts first.
std::string numeric_key(double value, uint16_t key_size, uint16_t decimals);

}  // namespace qv::ntx
