// The memory-variable file layout: records byte for byte, and reading
// damaged or foreign files.
#include "formats/memvar.h"

#include <gtest/gtest.h>

#include <optional>

namespace qv::memvar {
namespace {

Record logical(const char* name, bool v) {
  Record r;
  r.name = name;
  r.type = Type::kLogical;
  r.logical = v;
  return r;
}

Record text(const char* name, std::string v) {
  Record r;
  r.name = name;
  r.type = Type::kCharacter;
  r.text = std::move(v);
  return r;
}

std::string header(const char* name, uint8_t type, uint8_t b16, uint8_t b17) {
  std::string h(name);
  h.resize(11, '\0');
  h.push_back(static_cast<char>(type));
  h.append(4, '\0');
  h.push_back(static_cast<char>(b16));
  h.push_back(static_cast<char>(b17));
  h.append(14, '\0');
  return h;
}

TEST(MemVar, RecordsAreWrittenByteForByte) {
  EXPECT_EQ(encode({logical("XALLOWESC", true)}), header("XALLOWESC", 0xCC, 1, 0) + "\x01\x1a");
  EXPECT_EQ(encode({text("XUSERHELP", "")}),
            header("XUSERHELP", 0xC3, 1, 0) + std::string(1, '\0') + "\x1a");
  Record n;
  n.name = "XCURRMENU";
  n.type = Type::kNumeric;
  n.number = 7;
  EXPECT_EQ(encode({n}),
            header("XCURRMENU", 0xCE, 10, 0) + std::string("\0\0\0\0\0\0\x1c\x40", 8) + "\x1a");
  // A 300-character text has value size 301: 0x2D, 0x01.
  const std::string big = encode({text("XSCRIMAGE", std::string(300, 'x'))});
  EXPECT_EQ(static_cast<uint8_t>(big[16]), 0x2D);
  EXPECT_EQ(static_cast<uint8_t>(big[17]), 0x01);
}

TEST(MemVar, TextsWithNulBytesRoundTrip) {
  std::string image;
  for (int i = 0; i < 4000; ++i) image.push_back(static_cast<char>(i % 7 == 0 ? 0 : i));
  const Decoded d = decode(encode({text("XSCRIMAGE", image), logical("XZ", false)}));
  ASSERT_EQ(d.records.size(), 2u);
  EXPECT_EQ(d.records[0].text, image);
  EXPECT_FALSE(d.cut_short);
}

TEST(MemVar, TypeCodesWithoutTheHighBitReadLikeTheLetter) {
  const std::string file = header("XA", 'L', 1, 0) + "\x01" + header("XB", 'N', 6, 2) +
                           std::string("\0\0\0\0\0\0\x04\x40", 8) + "\x1a";
  const Decoded d = decode(file);
  ASSERT_EQ(d.records.size(), 2u);
  EXPECT_TRUE(d.records[0].logical);
  EXPECT_EQ(d.records[1].number, 2.5);
  EXPECT_EQ(d.records[1].width, 6);
  EXPECT_EQ(d.records[1].decimals, 2);
}

// A logical is written as 1 or 0; other writers use the letters of table
// logicals. Any other byte is damage, and the record is marked so.
TEST(MemVar, ALogicalByteOfNoKnownFormGivesNoValue) {
  struct Case {
    char byte;
    std::optional<bool> value;
  };
  const Case cases[] = {
      {'\x01', true},
      {'\x00', false},
      {'T', true},
      {'t', true},
      {'Y', true},
      {'y', true},
      {'F', false},
      {'f', false},
      {'N', false},
      {'n', false},
      {'\xFF', std::nullopt},
      {'\xFE', std::nullopt},
      {'\x02', std::nullopt},
      {' ', std::nullopt},
      {'?', std::nullopt},
      {'1', std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(static_cast<uint8_t>(c.byte)));
    const std::string file =
        header("XA", 0xCC, 1, 0) + std::string(1, c.byte) + header("XB", 0xCC, 1, 0) + "\x01\x1a";
    const Decoded d = decode(file);
    ASSERT_EQ(d.records.size(), 2u);  // the records after it still read
    EXPECT_TRUE(d.records[1].logical);
    if (c.value) {
      EXPECT_EQ(d.records[0].logical, *c.value);
      EXPECT_EQ(d.damaged, std::vector<size_t>{});
    } else {
      EXPECT_EQ(d.damaged, std::vector<size_t>{0});
    }
  }
}

TEST(MemVar, DatesReadAsWholeDaysAndTheBigValueIsEmpty) {
  std::string file = header("XD", 0xC4, 1, 0);
  const double empty = 1.0e99;
  file.append(reinterpret_cast<const char*>(&empty), 8);  // the test host is little-endian
  file += header("XE", 0xC4, 1, 0);
  const double day = 2448323.75;
  file.append(reinterpret_cast<const char*>(&day), 8);
  const Decoded d = decode(file);
  ASSERT_EQ(d.records.size(), 2u);
  EXPECT_EQ(d.records[0].number, 0);
  EXPECT_EQ(d.records[1].number, 2448323);
}

TEST(MemVar, ReadingStopsAtAShortHeaderOrAValueCutShort) {
  const std::string good = header("XA", 0xCC, 1, 0) + "\x01";
  // No end byte at all, and a few stray bytes after the last record.
  EXPECT_EQ(decode(good).records.size(), 1u);
  EXPECT_EQ(decode(good + "XB\0\0").records.size(), 1u);
  // A character value that claims 200 bytes where 3 remain.
  const Decoded cut = decode(good + header("XB", 0xC3, 200, 0) + "abc");
  EXPECT_EQ(cut.records.size(), 1u);
  EXPECT_TRUE(cut.cut_short);
  // An unknown type reads no value bytes: the next header follows at once.
  const Decoded unknown = decode(header("XQ", 0xD8, 9, 9) + good + "\x1a");
  ASSERT_EQ(unknown.records.size(), 1u);
  EXPECT_EQ(unknown.records[0].name, "XA");
}

TEST(MemVar, NamesEndAtNulOrBlankAndAreUpperCase) {
  std::string h = header("xab cd", 0xCC, 1, 0);
  const Decoded d = decode(h + std::string(1, '\0'));
  ASSERT_EQ(d.records.size(), 1u);
  EXPECT_EQ(d.records[0].name, "XAB");
  std::string eleven = header("", 0xCC, 1, 0);
  eleven.replace(0, 11, "ABCDEFGHIJK");  // no NUL: at most ten characters count
  EXPECT_EQ(decode(eleven + "\x01").records[0].name, "ABCDEFGHIJ");
}

}  // namespace
}  // namespace qv::memvar
