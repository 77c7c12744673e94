// The table file layout: header and descriptors, field codecs, damage.
#include "formats/dbf.h"

#include <gtest/gtest.h>

#include "formats/bytes.h"
#include "formats/corrupt.h"
#include "formats/hex_fixture.h"
#include "formats/layout_offsets.h"

namespace qv {
namespace {

using test::from_hex;

// One wide character field and one number, shared as a starting point. The lower-case "name" is
// deliberate: it comes back as "NAME". A record takes 1 flag byte + 300 + 5 = 306 bytes.
dbf::Header two_fields() {
  std::string why;
  auto h = dbf::make_header({{"name", 'C', 300, 0}, {"COUNT", 'N', 5, 2}}, &why);
  EXPECT_TRUE(h) << why;
  return *h;
}

TEST(DbfHeader, WideCharacterFieldKeepsItsHighWidthByte) {
  dbf::Header h = two_fields();
  // With no records, the header and one end-of-file byte make a complete file, which parse_header
  // can check against its size.
  h.record_count = 0;
  const std::string bytes = dbf::encode_header(h, Ymd{2026, 12, 20});
  // 32 fixed bytes, two descriptors of 32 and a two-byte end mark make 98.
  ASSERT_EQ(bytes.size(), 32u + 2 * 32 + 2);
  EXPECT_EQ(bytes[0], 0x03);
  EXPECT_EQ(bytes[1], 26);  // year modulo 100
  EXPECT_EQ(bytes[2], 12);
  EXPECT_EQ(bytes[3], 20);
  // Byte 16 of a descriptor holds the low width byte. Byte 17 holds the high one for a character
  // field but the decimals for a number, so the type decides how it is read.
  EXPECT_EQ(static_cast<uint8_t>(bytes[32 + 16]), 44);  // 300 = 1 x 256 + 44
  EXPECT_EQ(static_cast<uint8_t>(bytes[32 + 17]), 1);
  EXPECT_EQ(bytes[64 + 17], 2);  // decimals of COUNT
  // The explicit length 2 keeps the zero byte, at which a plain literal would end.
  EXPECT_EQ(bytes.substr(96), std::string("\x0D\x00", 2));
  std::string file = bytes + dbf::kEndOfFile;
  const dbf::Header back = dbf::parse_header(file, file.size());
  ASSERT_EQ(back.fields.size(), 2u);
  EXPECT_EQ(back.fields[0].name, "NAME");
  EXPECT_EQ(back.fields[0].width, 300);
  // Offsets count from the start of the record, whose byte 0 is the deletion flag: 1 + 300 = 301.
  EXPECT_EQ(back.fields[1].offset, 301u);
  EXPECT_EQ(back.record_length, 306);
}

// A single memo field is enough to change the version byte from 0x03 to 0x83. Its width is given
// as 0 and becomes 10, the length of a block number in the record.
TEST(DbfHeader, VersionFollowsMemoFields) {
  std::string why;
  auto plain = dbf::make_header({{"A", 'C', 1, 0}}, &why);
  auto memo = dbf::make_header({{"A", 'M', 0, 0}}, &why);
  EXPECT_EQ(dbf::encode_header(*plain, {2026, 1, 1})[0], 0x03);
  // The cast is needed because char may be signed, and 0x83 would then compare as a negative
  // number.
  EXPECT_EQ(static_cast<uint8_t>(dbf::encode_header(*memo, {2026, 1, 1})[0]), 0x83);
  EXPECT_EQ(memo->fields[0].width, 10);
}

TEST(DbfHeader, RejectsFieldsNoTableCanHold) {
  // In order: no name, a name of eleven characters, an unknown type, zero width, as many decimals
  // as the width, and two names that differ only in case.
  const std::vector<std::vector<dbf::FieldDef>> bad = {
      {{"", 'C', 5, 0}},  {{"ELEVENCHARS", 'C', 5, 0}}, {{"A", 'X', 5, 0}},
      {{"A", 'C', 0, 0}}, {{"A", 'N', 5, 5}},           {{"A", 'C', 5, 0}, {"a", 'N', 3, 0}},
  };
  for (const auto& fields : bad) {
    // Declared inside the loop, so a reason left by one rejected list cannot pass for the next
    // one's.
    std::string why;
    EXPECT_FALSE(dbf::make_header(fields, &why));
    EXPECT_FALSE(why.empty());
  }
}

// Written by another program: descriptors ended by 0x0D alone (header
// length 32 + 32 + 1), field offset kept in descriptor bytes 12-15, the year
// as year - 1900, a code page byte at 29, and a logical field holding "y".
constexpr const char* kOtherWriter = R"hex(
  03 7E 0C 14            # version 3; 126 = 2026 - 1900; December 20
  01 00 00 00            # one record
  41 00                  # header length 65: only the 0x0D after the descriptor
  02 00                  # record length: flag + L 1
  00 x17 03 00 00        # reserved; 0x03 is a code page byte at offset 29
  4F 4B 00 00 00 00 00 00 00 00 00  4C  01 00 00 00  01 00  00 x14   # OK L 1, offset 1 in 12-15
  0D                     # end of descriptors
  20 79                  # record 1: live, "y"
  1A
)hex";

TEST(DbfHeader, ReadsTablesOfOtherWriters) {
  const std::string file = from_hex(kOtherWriter);
  const dbf::Header h = dbf::parse_header(file, file.size());
  ASSERT_EQ(h.fields.size(), 1u);
  EXPECT_EQ(h.fields[0].name, "OK");
  EXPECT_EQ(h.fields[0].type, 'L');
  EXPECT_EQ(h.fields[0].offset, 1u);
  EXPECT_EQ(h.header_length, 65);
  // Record numbers start at 1. Record 1 begins right after the header at byte 65, and the + 1
  // steps over its deletion flag to the "y" at byte 66.
  EXPECT_TRUE(dbf::decode_logical(std::string_view(file).substr(h.record_offset(1) + 1, 1)));
  // Rewriting keeps the header length the file has.
  EXPECT_EQ(dbf::encode_header(h, {2026, 1, 1}).size(), 65u);
}

// With the file's last byte known, the header length is checked against the
// file: filler after the 0x0D is taken when the records were moved with it.
TEST(DbfHeader, TheHeaderLengthAgreesWithTheFile) {
  const std::string file = from_hex(kOtherWriter);  // header 65, one record of 2
  const auto with_header = [&](std::string_view filler, uint16_t length, std::string_view rest) {
    std::string f = file.substr(0, 65) + std::string(filler) + std::string(rest);
    bytes::set_u16(f, test::dbf_at::kHeaderLength, length);
    return f;
  };
  struct Case {
    const char* what;
    std::string file;
    bool reads;
  };
  const Case cases[] = {
      {"as written", file, true},
      {"without the end byte", file.substr(0, file.size() - 1), true},
      {"filler of 7, records moved",
       with_header(std::string("\0abc\x1a\x0d\xff", 7), 72, "\x20\x79\x1a"), true},
      {"a record appended but not counted", with_header("", 65, "\x20\x79\x20\x4e\x1a"), true},
      {"bytes after the end byte", file + "junk", true},
      {"header length one more, records not moved", with_header("", 66, "\x20\x79\x1a"), false},
      {"a record cut short", with_header("", 65, "\x20\x79\x20\x1a"), false},
      {"no 0x0D after the descriptors", file.substr(0, 64) + "\x20" + file.substr(65), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto byte_at = [&](uint64_t at) -> std::optional<char> {
      if (at >= c.file.size()) return std::nullopt;
      return c.file[at];
    };
    const auto parse = [&] { return dbf::parse_header(c.file, c.file.size(), byte_at); };
    if (c.reads) {
      EXPECT_EQ(parse().fields.size(), 1u);
    } else {
      EXPECT_THROW(parse(), formats::Corrupt);
    }
  }
}

TEST(DbfHeader, OtherTypesOccupyTheirWidthAndAreWrittenBackAsU) {
  std::string file = from_hex(kOtherWriter);
  // Descriptor 0 starts at byte 32 and its name takes 11 bytes, so the type letter changed here is
  // byte 43 of the file.
  const size_t type = test::dbf_at::descriptor(0, test::dbf_at::kType);
  file[type] = 'B';  // a binary field of another dialect
  const dbf::Header h = dbf::parse_header(file, file.size());
  EXPECT_EQ(h.fields[0].type, 'B');
  EXPECT_EQ(h.fields[0].width, 1);
  EXPECT_EQ(dbf::encode_header(h, {2026, 1, 1})[type], 'U');
}

// The rest of the file stays the same, so the version byte alone decides. 0x83 parses although
// this table has no memo field, while 0x8B is refused even though its low three bits are also 3.
TEST(DbfHeader, AcceptsEveryVersionByteWithLowBitsThree) {
  std::string file = from_hex(kOtherWriter);
  for (int v : {0x03, 0x83}) {
    file[0] = static_cast<char>(v);
    EXPECT_NO_THROW(dbf::parse_header(file, file.size()));
  }
  for (int v : {0x02, 0x04, 0x30, 0x8B, 0xF5}) {
    file[0] = static_cast<char>(v);
    EXPECT_THROW(dbf::parse_header(file, file.size()), formats::Corrupt) << int(v);
  }
}

// One broken header: what names the damage in a failure message, hex is the dump that from_hex
// turns into bytes.
struct Damage {
  const char* what;
  const char* hex;
};

TEST(DbfHeader, DamagedHeadersAreReportedNotRead) {
  // The sizes are wrong against the file or each other. A header length of 0x4100 is 16640 bytes
  // in a file of 66, and 0x01000001 records of 2 bytes would need over 33 million. The reader must
  // throw Corrupt before it relies on such a value.
  const Damage cases[] = {
      {"cut off inside the fixed header", "03 7E 0C 14 01 00"},
      {"header length 0x4100: a stray high byte", R"hex(
         03 7E 0C 14 00 00 00 00  00 41  02 00  00 x20
         4F 4B 00 x9 4C 00 x4 01 00 00 x14 0D 1A)hex"},
      {"header length 20, below the fixed header", R"hex(
         03 7E 0C 14 00 00 00 00  14 00  02 00  00 x20 0D 1A)hex"},
      {"record count 0x01000001 in a file with one record", R"hex(
         03 7E 0C 14 01 00 00 01  41 00  02 00  00 x20
         4F 4B 00 x9 4C 00 x4 01 00 00 x14 0D 20 79 1A)hex"},
      {"record length 0", R"hex(
         03 7E 0C 14 00 00 00 00  41 00  00 00  00 x20
         4F 4B 00 x9 4C 00 x4 01 00 00 x14 0D 1A)hex"},
      {"field width 200 in records of length 2", R"hex(
         03 7E 0C 14 00 00 00 00  41 00  02 00  00 x20
         4F 4B 00 x9 43 00 x4 C8 00 00 x14 0D 1A)hex"},
  };
  for (const Damage& d : cases) {
    const std::string file = from_hex(d.hex);
    EXPECT_THROW(dbf::parse_header(file, file.size()), formats::Corrupt) << d.what;
  }
}

TEST(DbfCodec, LogicalTrueForTtYyOnly) {
  for (char c : std::string("TtYy")) EXPECT_TRUE(dbf::decode_logical(std::string(1, c))) << c;
  // Blank, "?" and "1" count as false, so a logical field that was never filled in reads as false.
  for (char c : std::string("FfNn ?1")) EXPECT_FALSE(dbf::decode_logical(std::string(1, c))) << c;
  EXPECT_FALSE(dbf::decode_logical(""));
}

TEST(DbfCodec, NumbersInTheirWidthOrOverflow) {
  // Four characters with one decimal leave room for " 3.0" and "-9.9". 100 would need "100.0" and
  // -10 "-10.0", five characters each, and the encoder then returns nothing instead of cutting
  // digits.
  dbf::Field f;
  f.type = 'N';
  f.width = 4;
  f.decimals = 1;
  EXPECT_EQ(*dbf::encode_number(3, f), " 3.0");
  EXPECT_EQ(*dbf::encode_number(-9.9, f), "-9.9");
  EXPECT_FALSE(dbf::encode_number(-9.96, f));  // rounds to -10.0, five characters
  EXPECT_FALSE(dbf::encode_number(100, f));
  EXPECT_FALSE(dbf::encode_number(-10, f));
  EXPECT_DOUBLE_EQ(dbf::decode_number(" 3.0"), 3.0);
}

TEST(DbfCodec, DatesAsEightDigitsOrBlanks) {
  EXPECT_EQ(dbf::encode_date(Ymd{2026, 2, 3}), "20260203");
  EXPECT_EQ(dbf::encode_date(std::nullopt), "        ");
  auto d = dbf::decode_date("19991231");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->year, 1999);
  // All blanks is how an absent date is stored, and it decodes to nothing just like a damaged one.
  // February 30 and month 13 have eight digits but no place in the calendar; "2026-1-1" has eight
  // characters that are not all digits.
  for (const char* bad : {"        ", "20260230", "2026-1-1", "2026", "20261300"})
    EXPECT_FALSE(dbf::decode_date(bad)) << bad;
}

TEST(DbfCodec, MemoBlockNumbers) {
  EXPECT_EQ(dbf::decode_memo_block("         7"), 7u);
  EXPECT_EQ(dbf::decode_memo_block("          "), 0u);
  EXPECT_EQ(dbf::decode_memo_block("0000000000"), 0u);
  EXPECT_EQ(dbf::decode_memo_block("99999999999"), 0xFFFFFFFFu);
  EXPECT_EQ(dbf::decode_memo_block("7         "), 7u);
  EXPECT_EQ(dbf::decode_memo_block(std::string(10, '\0')), 0u);
  // A byte that is neither blank nor digit names no block, and no empty memo.
  for (const char* bad : {"        1\xCE", "\xDF        1", "    1 2   ", "        -1",
                          "       1.0", "        0x", "abc       "})
    EXPECT_EQ(dbf::decode_memo_block(bad), dbf::kBadMemoBlock) << bad;
  EXPECT_EQ(dbf::encode_memo_block(12, 10), "        12");
  EXPECT_EQ(dbf::encode_memo_block(0, 10), "          ");
}

}  // namespace
}  // namespace qv
