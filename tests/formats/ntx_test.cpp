// The index file layout: header geometry, header and page checks, key text.
#include "formats/ntx.h"

#include <gtest/gtest.h>

#include "formats/bytes.h"
#include "formats/corrupt.h"
#include "formats/hex_fixture.h"
#include "formats/layout_offsets.h"

namespace qv {
namespace {

using test::from_hex;

// A sound title index of one record, as INDEX ON writes it.
constexpr const char* kTitleIndex = R"hex(
  06 00  01 00  00 04 00 00  00 00 00 00    # signature 6, counter 1, root 1024, no free page
  0E 00  06 00  00 00  3E 00  1F 00         # item 14, key 6, decimals 0, max 62, half 31
  73 74 72 28 6D 65 6E 75 6E 75 6D 62 65 72 2C 36 29 00   # "str(menunumber,6)" NUL
  00 x238  00  00 x745                      # rest of the expression, unique flag, zero
  01 00                                     # root page at 1024: one key
  80 00 8E 00  00 x122                      # entries 0 and 1 address slots 128 and 142
  00 00 00 00  01 00 00 00  20 20 20 20 20 31   # slot 0: leaf, record 1, key "     1"
  00 x882                                   # slot 1 (no child) and the free slots
)hex";

// The expected values follow from a 1024-byte page that holds a 2-byte key count and, for each
// slot, a 2-byte offset entry plus an item of key size + 8. One slot is kept for the rightmost
// child and the maximum is even. Key size 8 gives 1022 / 18 = 56 slots, so 55 keys, lowered to 54;
// half is 27.
TEST(NtxGeometry, KeysPerPageFollowTheKeySize) {
  struct Case {
    uint16_t key_size, max, half;
  };
  for (const Case c :
       {Case{10, 50, 25}, Case{6, 62, 31}, Case{8, 54, 27}, Case{256, 2, 1}, Case{1, 90, 45}}) {
    const ntx::Geometry g = ntx::geometry(c.key_size);
    EXPECT_EQ(g.max_keys, c.max) << c.key_size;
    EXPECT_EQ(g.half, c.half) << c.key_size;
  }
}

TEST(NtxHeader, RoundTripsAndReadsTheFixture) {
  const std::string file = from_hex(kTitleIndex);
  // The later offsets rely on the repeat counts in the hex text adding up to a header page and one
  // tree page, so the size is checked first.
  ASSERT_EQ(file.size(), 2048u);
  const ntx::Header h = ntx::parse_header(file, file.size());
  EXPECT_EQ(h.expression, "str(menunumber,6)");
  EXPECT_EQ(h.max_keys, 62);
  // Comparing the whole first page also covers the zero filling after the expression, not just the
  // parsed fields.
  EXPECT_EQ(ntx::encode_header(h), file.substr(0, 1024));
  // The page's own offset and the file size are passed because child references are judged against
  // both.
  const ntx::Page p = ntx::decode_page(file.substr(1024), h, 1024, file.size());
  ASSERT_EQ(p.n(), 1u);
  EXPECT_EQ(p.key(0, 6), "     1");
  EXPECT_EQ(p.recno[0], 1u);
  EXPECT_TRUE(p.leaf());
  // Written back in the fresh layout (every entry addressing its slot), it
  // reads as the same page.
  const std::string again = ntx::encode_page(p, h);
  const ntx::Page q = ntx::decode_page(again, h, 1024, file.size());
  EXPECT_EQ(q.keys, p.keys);
  EXPECT_EQ(q.recno, p.recno);
  EXPECT_EQ(q.child, p.child);
  // Slot 0 starts at 2 + 2 * 63 = 128, after the count and 63 entries, and is 14 bytes long. The
  // whole pages would not compare equal: the fixture leaves its unused entries zero, while the
  // fresh layout fills them in.
  EXPECT_EQ(again.substr(128, 14), file.substr(1024 + 128, 14));
}

// Offsets count from the start of the file, also for damage inside the root page.
struct Patch {
  const char* what;  // how the damage came about
  size_t offset;
  const char* hex;  // the bytes found there
};

// Each call damages a fresh copy of the fixture, so patches never add up. With `page` false the
// header parse alone must throw; with it true the header is intact and the page decoder has to
// find the damage.
void expect_damage(const Patch& patch, bool page) {
  std::string file = from_hex(kTitleIndex);
  const std::string bytes = from_hex(patch.hex);
  // As many bytes are replaced as are put in, so the file keeps its length and nothing after the
  // patch moves.
  file.replace(patch.offset, bytes.size(), bytes);
  EXPECT_THROW(
      {
        const ntx::Header h = ntx::parse_header(file, file.size());
        if (page) ntx::decode_page(file.substr(1024), h, 1024, file.size());
      },
      formats::Corrupt)
      << patch.what;
}

TEST(NtxHeader, DamagedHeadersAreReported) {
  using namespace test::ntx_at;
  // Where fields depend on each other, a patch may cover both. The key size 300 case writes item
  // size 0x0134 = 308 as well, so item = key + 8 still holds and only the key size is out of
  // range.
  const Patch patches[] = {
      {"a table file renamed to .ntx: version byte 03 where the signature is", kSignature, "03 00"},
      {"key size 0 from a writer that lost the expression", kKeySize, "00 00"},
      {"key size 300, beyond what a page holds", kItemSize, "34 01 2C 01"},
      {"item size not key size + 8", kItemSize, "10 00"},
      {"max 200 keys: the slots would run off the page", kMaxKeys, "C8 00"},
      {"half above max / 2", kHalf, "40 00"},
      {"root offset 4096 in a file of two pages (file cut short)", kRoot, "00 10 00 00"},
      {"root offset 1030, not on a page boundary", kRoot, "06 04 00 00"},
      {"free list at offset 512, inside the header page", kFreeList, "00 02 00 00"},
      {"expression overwritten without its NUL", kExpression, "41 x256"},
  };
  for (const Patch& p : patches) expect_damage(p, false);
}

TEST(NtxPage, DamagedPagesAreReported) {
  // The offsets are read from an undamaged copy. For entry 0 they are 1026 for the entry, 1024 +
  // 128 = 1152 for its slot and child reference, and 1156 for the record number.
  const test::IndexOffsets at(from_hex(kTitleIndex));
  const size_t root = at.root();
  // The bounds come from the 14-byte item: an offset of 1020 would end at 1034, past the 1024-byte
  // page, and an offset of 20 lies before the first slot at 128.
  const Patch patches[] = {
      {"n = 63, one more than max 62", at.key_count(root), "3F 00"},
      {"entry 0 addresses offset 20, inside the entry list", at.entry(root, 0), "14 00"},
      {"entry 0 addresses offset 1020: the slot runs off the page", at.entry(root, 0), "FC 03"},
      {"child reference 8192, past the end of the file", at.child(root, 0), "00 20 00 00"},
      {"child reference to the page itself", at.child(root, 0), "00 04 00 00"},
      {"record number 0", at.recno(root, 0), "00 00 00 00"},
  };
  for (const Patch& p : patches) expect_damage(p, true);
}

TEST(NtxPage, PageMixingLeafAndInnerReferences) {
  // Page two of a three-page file: key 0 has a child, the rightmost none.
  std::string file = from_hex(kTitleIndex) + std::string(1024, '\0');
  const test::IndexOffsets at(file);
  // 2048 is the start of the added third page, so the reference itself is valid and only the
  // mixture can be the reason for the throw.
  bytes::set_u32(file, at.child(at.root(), 0), 2048);
  const ntx::Header h = ntx::parse_header(file, file.size());
  EXPECT_THROW(ntx::decode_page(file.substr(1024, 1024), h, 1024, file.size()), formats::Corrupt);
}

// Digits of negative numbers turn into 92 minus their code, which reverses their order: 2 becomes
// "*" (42) and 3 becomes ")" (41), so -13 sorts before -12. The results, 35 to 44, all lie below
// "0" (48), which puts negatives before the zero-padded positives.
TEST(NtxKeyText, NumbersSortAsTheirValues) {
  struct Case {
    double value;
    uint16_t size, decimals;
    const char* key;
  };
  const Case cases[] = {
      {12, 6, 0, "000012"},  {3.5, 6, 2, "003.50"}, {0, 4, 0, "0000"},
      {-12, 6, 0, ",,,,+*"},  // "   -12": blanks and minus to ",", 1 -> "+", 2 -> "*"
      {-1.5, 5, 1, ",,+.'"},  // " -1.5": "." stays (92 - 46), 5 -> "'"
  };
  for (const Case& c : cases) EXPECT_EQ(ntx::numeric_key(c.value, c.size, c.decimals), c.key);
  // Negative numbers sort before positive ones, the more negative first.
  const double order[] = {-500, -13, -12, -1.5, 0, 1.5, 12, 400};
  // Comparing neighbours is enough, since a strict order carries over to the values further apart.
  for (size_t i = 1; i < std::size(order); ++i)
    EXPECT_LT(ntx::numeric_key(order[i - 1], 8, 1), ntx::numeric_key(order[i], 8, 1))
        << order[i - 1] << " < " << order[i];
}

}  // namespace
}  // namespace qv
