// The memo file: header, reading up to the end byte, planning writes.
#include "formats/dbt.h"

#include "formats/bytes.h"
#include "formats/corrupt.h"

namespace qv::dbt {

// Interprets and prepares the bytes of a memo file without doing any file access. For a write,
// plan_write chooses the block and the new header number, and memo_bytes supplies what goes there.
uint32_t parse_next_free(std::string_view block0) {
  // The next-free number is the file's only header field.
  if (block0.size() < 4) formats::corrupt(formats::FileKind::kMemo, 0, "shorter than its header");
  return bytes::u32(block0, 0);
}

std::string new_file() {
  std::string b(kBlockSize, '\0');
  bytes::set_u32(b, 0, 1);
  return b;
}

const char* block_fault(uint32_t block, uint32_t next_free, uint64_t file_size) {
  if (block >= next_free) return "memo block at or past the next free block";
  if (static_cast<uint64_t>(block) * kBlockSize >= file_size)
    return "memo block past the end of the memo file";
  return nullptr;
}

MemoText memo_text(std::string_view from_block) {
  const size_t end = from_block.find(kEnd);
  if (end == std::string_view::npos) return {from_block, false};
  return {from_block.substr(0, end), true};
}

WritePlan plan_write(uint32_t current_block, size_t text_size, uint64_t file_size,
                     uint32_t next_free) {
  WritePlan p;
  if (text_size == 0) return p;
  // In place means at most 510 bytes of text; 511 would fill the block exactly with its end byte
  // but is appended.
  if (current_block != 0 && text_size + 1 < kBlockSize) {
    p.block = current_block;
    p.in_place = true;
    p.next_free = next_free;
    return p;
  }
  // The end comes from the file size, not from next_free. With 1000 bytes in the file, a 600-byte
  // text goes to block 2 at offset 1024, takes 2 blocks and leaves next_free at 4.
  const uint64_t blocks = (file_size + kBlockSize - 1) / kBlockSize;
  const uint64_t block = blocks < 1 ? 1 : blocks;
  const uint64_t used = (text_size + 1 + kBlockSize - 1) / kBlockSize;
  p.block = static_cast<uint32_t>(block);
  p.pad_to = block * kBlockSize;
  p.next_free = static_cast<uint32_t>(block + used);
  return p;
}

std::string memo_bytes(std::string_view text) {
  std::string out(text);
  out.push_back(kEnd);
  return out;
}

}  // namespace qv::dbt
