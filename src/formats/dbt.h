// The memo file (.DBT) beside a table with memo fields.
//
// A sequence of 512-byte blocks; block k starts at offset 512 x k.
//   WHERE                 CONTENT
//   block 0, bytes 0-3    number of the next free block, unsigned,
//                         little-endian; 1 in a new file
//   block 0, rest         reserved, not read (zero in files we create)
//   a memo                starts at the start of a block and runs over as
//                         many consecutive blocks as it needs: the text
//                         bytes, then one byte 0x1A
// Example: a new file holding the memo "Hi" in block 1:
//   000: 02 00 00 00  00 x508
//   200: 48 69 1A ...
//
// Reading: a memo whose block is at or past the next free block or the end
// of the file, or whose bytes run out before the end byte, is damage: its
// text is not known, and a shorter one is never taken for it.
//
// Writing: a memo that already has a block and whose text plus its end byte
// is shorter than 512 bytes is rewritten in place; any other text goes to the
// end (the file padded to whole blocks first), and the next free block
// becomes the block after it. An empty text has no block at all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv::dbt {

inline constexpr uint64_t kBlockSize = 512;
inline constexpr char kEnd = 0x1A;

// The next-free-block number from the start of block 0 (at least 4 bytes).
uint32_t parse_next_free(std::string_view block0);
// Block 0 of a new memo file.
std::string new_file();

// Why a memo at `block` (not 0) is none that a file of `file_size` bytes
// whose header says `next_free` holds, or nullptr when it may be: a memo
// begins in a block that was handed out (below the next free one) and inside
// the file.
const char* block_fault(uint32_t block, uint32_t next_free, uint64_t file_size);

// The memo text within `from_block` (the file's bytes from the memo's first
// block on): everything before the first 0x1A. `ended` is false when the
// bytes ran out first.
struct MemoText {
  std::string_view text;
  bool ended = false;
};
MemoText memo_text(std::string_view from_block);

// Where a text of `text_size` bytes goes, for a memo now in `current_block`
// (0: none) in a file of `file_size` bytes whose header says `next_free`.
struct WritePlan {
  uint32_t block = 0;  // 0: the field becomes blank, nothing is written
  bool in_place = false;
  uint64_t pad_to = 0;     // appended: file padded to this size first
  uint32_t next_free = 0;  // header value after the write
};
WritePlan plan_write(uint32_t current_block, size_t text_size, uint64_t file_size,
                     uint32_t next_free);

// The bytes written for a text: the text and its end byte.
std::string memo_bytes(std::string_view text);

}  // namespace qv::dbt
