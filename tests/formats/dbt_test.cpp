// The memo file layout: header, reading to the end byte, planning writes.
#include "formats/dbt.h"

#include <gtest/gtest.h>

#include "formats/corrupt.h"

namespace qv {
namespace {

// Block 0 is the header itself, 512 bytes long, so the first block free for text is 1.
TEST(Dbt, NewFileSaysBlockOneIsFree) {
  const std::string b = dbt::new_file();
  ASSERT_EQ(b.size(), 512u);
  EXPECT_EQ(dbt::parse_next_free(b), 1u);
  EXPECT_THROW(dbt::parse_next_free("\x01\x00"), formats::Corrupt);
}

TEST(Dbt, TextEndsAtTheFirstEndByte) {
  // The second end byte and "old" stand for leftovers of a longer text and must not be read.
  const std::string bytes = std::string("line 1\r\nline 2\x1A\x1Aold", 19);
  const dbt::MemoText m = dbt::memo_text(bytes);
  EXPECT_TRUE(m.ended);
  EXPECT_EQ(m.text, "line 1\r\nline 2");
  EXPECT_FALSE(dbt::memo_text("no end").ended);
}

TEST(Dbt, AMemoLiesInAHandedOutBlockOfTheFile) {
  // A file of four blocks whose header says block 3 is the next free one.
  EXPECT_EQ(dbt::block_fault(1, 3, 2048), nullptr);
  EXPECT_EQ(dbt::block_fault(2, 3, 1025), nullptr);
  EXPECT_NE(dbt::block_fault(3, 3, 2048), nullptr);
  EXPECT_NE(dbt::block_fault(9, 3, 2048), nullptr);
  EXPECT_NE(dbt::block_fault(2, 3, 1024), nullptr);  // the file ends before it
}

TEST(Dbt, WritePlans) {
  struct Case {
    const char* what;
    uint32_t block;
    size_t size;
    uint64_t file_size;
    uint32_t want_block;
    bool in_place;
    uint64_t pad_to;
    uint32_t next_free;
  };
  // An append goes by the file size, not the header's next free block, passed as 9: 2000 bytes are
  // padded to 2048, giving block 4. For 1024 bytes, the end byte makes 1025, so blocks 2 to 4 are
  // used and 5 is next.
  const Case cases[] = {
      {"empty text: no block at all", 5, 0, 4096, 0, false, 0, 0},
      {"first memo of a new file", 0, 3, 512, 1, false, 512, 2},
      {"short text over an existing memo", 3, 510, 4096, 3, true, 0, 9},
      {"511 bytes + end byte is not below 512", 3, 511, 4096, 8, false, 4096, 9},
      {"no block yet: appended even when short", 0, 10, 2000, 4, false, 2048, 5},
      {"1024 bytes take three blocks with the end byte", 0, 1024, 1024, 2, false, 1024, 5},
  };
  for (const Case& c : cases) {
    const dbt::WritePlan p = dbt::plan_write(c.block, c.size, c.file_size, 9);
    EXPECT_EQ(p.block, c.want_block) << c.what;
    // Without a block nothing is written, so the other members are not compared.
    if (p.block == 0) continue;
    EXPECT_EQ(p.in_place, c.in_place) << c.what;
    EXPECT_EQ(p.next_free, c.next_free) << c.what;
    if (!p.in_place) {
      EXPECT_EQ(p.pad_to, c.pad_to) << c.what;
    }
  }
}

}  // namespace
}  // namespace qv
