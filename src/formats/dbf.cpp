// The table file: header parsing with every count checked, and field codecs.
#include "formats/dbf.h"

#include <cstdio>

#include "formats/bytes.h"
#include "formats/corrupt.h"
#include "formats/number_text.h"
#include "platform/ascii.h"

namespace qv::dbf {
namespace {

// Translates table headers and field values between bytes and structures, all in memory. Reading
// takes two steps: parse_prefix checks the fixed 32 bytes, which tells the caller how long the
// header is, and parse_header repeats that check on the whole header and then walks the
// descriptors. New tables go the other way, from make_header to encode_header. Header damage
// leaves through damaged(), which throws, while the date, logical and memo decoders turn
// unreadable text into an empty value.
[[noreturn]] void damaged(uint64_t offset, std::string_view why) {
  formats::corrupt(formats::FileKind::kTable, offset, why);
}

bool known_type(char t) { return t == 'C' || t == 'N' || t == 'D' || t == 'L' || t == 'M'; }

// Needs all 32 bytes of the descriptor. The name ends at the first NUL or after 11 bytes, and the
// record offset stays 0 until parse_header sets it.
Field parse_descriptor(std::string_view d) {
  Field f;
  for (size_t i = 0; i < 11 && d[i] != '\0'; ++i) f.name.push_back(d[i]);
  f.type = d[11];
  const uint8_t low = static_cast<uint8_t>(d[16]);
  const uint8_t high = static_cast<uint8_t>(d[17]);
  // Only type C uses byte 17 as the high byte of its width: 2C 01 gives 0x012C, a width of 300.
  // For N the same byte holds the decimals, and for other types it is ignored.
  if (f.type == 'C') {
    f.width = static_cast<uint16_t>(low | (high << 8));
  } else {
    f.width = low;
    f.decimals = f.type == 'N' ? high : 0;
  }
  return f;
}

}  // namespace

bool Header::has_memo() const {
  for (const Field& f : fields)
    if (f.type == 'M') return true;
  return false;
}

const Field* Header::find(std::string_view name) const {
  for (const Field& f : fields) {
    if (ascii_iequals(f.name, name)) return &f;
  }
  return nullptr;
}

Header parse_prefix(std::string_view first32, uint64_t file_size) {
  // A file shorter than the fixed header is no table.
  if (first32.size() < kPrefixSize) damaged(0, "shorter than the 32-byte header");
  Header h;
  h.version = static_cast<uint8_t>(first32[0]);
  // The high bit is masked off here, and has_memo() goes by the field types, so a version byte
  // that disagrees with the fields does no harm to that answer.
  if ((h.version & 0x7F) != 0x03) damaged(0, "version byte is not a table of version 3");
  h.record_count = bytes::u32(first32, 4);
  h.header_length = bytes::u16(first32, 8);
  h.record_length = bytes::u16(first32, 10);
  // The header must hold the fixed part and the 0x0D, and fit in the file.
  if (h.header_length < kPrefixSize + 1) damaged(8, "header length below 33");
  if (h.header_length > file_size) damaged(8, "header length beyond the end of the file");
  // Every record has at least its deletion flag.
  if (h.record_length < 1) damaged(10, "record length 0");
  // Records counted in the header must be in the file (a shorter count is a
  // table whose last append was not yet counted, which is fine).
  const uint64_t need = h.header_length + static_cast<uint64_t>(h.record_count) * h.record_length;
  // The product is taken in 64 bits because a large record count times the record length would
  // wrap in 32 bits and could pass this test.
  if (need > file_size) damaged(4, "record count larger than the file holds");
  return h;
}

namespace {

// Whether the file shows its records where `h` puts them. The counted
// records end at the end byte (other writers may leave bytes after it), or
// at the end of a file that has no end byte; or whole records follow them
// up to the end of the file, less a last end byte, as a writer that died
// before it counted its last appends leaves them.
bool agrees_with_file(const Header& h, uint64_t file_size, const ByteAt& byte_at) {
  const uint64_t counted =
      h.header_length + static_cast<uint64_t>(h.record_count) * h.record_length;
  if (counted < file_size) {
    if (byte_at(counted) == kEndOfFile) return true;
  }
  const bool end_byte = file_size > 0 && byte_at(file_size - 1) == kEndOfFile;
  if (counted == file_size) return !end_byte;
  const uint64_t data = file_size - (end_byte ? 1 : 0);
  return data > counted && (data - h.header_length) % h.record_length == 0;
}

}  // namespace

Header parse_header(std::string_view bytes, uint64_t file_size, const ByteAt& byte_at) {
  Header h = parse_prefix(bytes, file_size);
  if (bytes.size() < h.header_length) damaged(8, "header shorter than its length");
  const size_t slots = (h.header_length - kPrefixSize) / kDescriptorSize;
  uint32_t offset = 1;
  for (size_t i = 0; i < slots; ++i) {
    const size_t at = kPrefixSize + i * kDescriptorSize;
    if (bytes[at] == '\x0D') break;
    Field f = parse_descriptor(bytes.substr(at, kDescriptorSize));
    f.offset = offset;
    offset += f.width;
    // The fields must fit in the record length the header gives.
    if (offset > h.record_length) damaged(at + 16, "fields wider than the record length");
    h.fields.push_back(std::move(f));
  }
  // The descriptors end with 0x0D within the header length.
  const size_t end = kPrefixSize + h.fields.size() * kDescriptorSize;
  if (end >= h.header_length || bytes[end] != '\x0D')
    damaged(end, "descriptors not ended by 0x0D within the header length");
  if (byte_at) {
    // A header length that lies would shift every record: a deleted record
    // would show as live, a field would read its neighbour's bytes.
    if (!agrees_with_file(h, file_size, byte_at))
      damaged(8, "header length disagrees with the length of the file");
  } else {
    const bool form1 = h.header_length == end + 1;
    const bool form2 = h.header_length == end + 2 && bytes[end + 1] == '\0';
    if (!(form1 || form2)) damaged(8, "header length does not end at the descriptors' 0x0D");
  }
  return h;
}

std::optional<Header> make_header(const std::vector<FieldDef>& defs, std::string* why) {
  Header h;
  uint32_t offset = 1;
  for (const FieldDef& s : defs) {
    Field f;
    f.name = ascii_upper(s.name);
    f.type = ascii_upper(s.type);
    f.width = s.width;
    f.decimals = s.decimals;
    // These three types have fixed widths, set before the width check, so a definition may leave
    // the width at 0.
    if (f.type == 'D') f.width = 8;
    if (f.type == 'L') f.width = 1;
    if (f.type == 'M') f.width = kMemoFieldWidth;
    std::string bad;
    // The first rule that fails gives the reason. The duplicate test sees the fields accepted so
    // far, so the second of two equal names is the one refused.
    if (f.name.empty() || f.name.size() > 10)
      bad = "name must have 1 to 10 characters";
    else if (!known_type(f.type))
      bad = "type must be C, N, D, L or M";
    else if (f.width == 0)
      bad = "width must be at least 1";
    else if (f.type == 'N' && (f.width > 20 || f.decimals >= f.width))
      bad = "numeric width 1-20, decimals below it";
    else if (h.find(f.name))
      bad = "duplicate name";
    if (!bad.empty()) {
      if (why) *why = "field " + s.name + ": " + bad;
      return std::nullopt;
    }
    // The decimals are checked for N alone; for other types whatever the definition says is
    // dropped.
    if (f.type != 'N') f.decimals = 0;
    f.offset = offset;
    offset += f.width;
    // The record length is stored in 16 bits. Testing after each field also keeps the 32-bit sum
    // from growing without bound.
    if (offset > 0xFFFF) {
      if (why) *why = "records longer than 65535 bytes";
      return std::nullopt;
    }
    h.fields.push_back(f);
  }
  h.record_length = static_cast<uint16_t>(offset);
  h.header_length = static_cast<uint16_t>(kPrefixSize + kDescriptorSize * h.fields.size() + 2);
  h.version = h.has_memo() ? 0x83 : 0x03;
  // Computed again in full width, since the 16-bit cast above would hide an overflow: 2046 fields
  // give 65506, but 2047 give 65538, which would be stored as 2.
  if (kPrefixSize + kDescriptorSize * h.fields.size() + 2 > 0xFFFF) {
    if (why) *why = "too many fields";
    return std::nullopt;
  }
  return h;
}

// The version comes from the fields and not from h.version, so a table read with another version
// byte is written with 0x83 or 0x03.
std::string encode_prefix12(const Header& h, Ymd today) {
  std::string out;
  out.push_back(static_cast<char>(h.has_memo() ? 0x83 : 0x03));
  out.push_back(static_cast<char>(today.year % 100));
  out.push_back(static_cast<char>(today.month));
  out.push_back(static_cast<char>(today.day));
  bytes::put_u32(out, h.record_count);
  bytes::put_u16(out, h.header_length);
  bytes::put_u16(out, h.record_length);
  return out;
}

std::string encode_header(const Header& h, Ymd today) {
  std::string out = encode_prefix12(h, today);
  // Fills the 12 bytes up to the fixed 32, where the first descriptor must start.
  out.append(20, '\0');
  for (const Field& f : h.fields) {
    std::string name = f.name.substr(0, 10);
    name.resize(11, '\0');
    out += name;
    out.push_back(known_type(f.type) ? f.type : 'U');
    out.append(4, '\0');
    if (f.type == 'C') {
      out.push_back(static_cast<char>(f.width & 0xFF));
      out.push_back(static_cast<char>(f.width >> 8));
    } else {
      out.push_back(static_cast<char>(f.width & 0xFF));
      out.push_back(static_cast<char>(f.type == 'N' ? f.decimals : 0));
    }
    out.append(14, '\0');
  }
  out.push_back('\x0D');
  // Keep the header length the file already has (33 from some writers).
  out.resize(h.header_length, '\0');
  return out;
}

// Blanks suit every part of the record: the flag reads as live, a date as empty, a logical as
// false and a memo as none.
std::string blank_record(const Header& h) { return std::string(h.record_length, ' '); }

double decode_number(std::string_view b) { return parse_number(b); }

std::optional<std::string> encode_number(double value, const Field& f) {
  std::string out;
  if (!fixed_text_fits(value, f.width, f.decimals, &out)) return std::nullopt;
  return out;
}

// A blank field fails the digit test at its first byte, so an empty date and a malformed one give
// the same nullopt.
std::optional<Ymd> decode_date(std::string_view b) {
  if (b.size() < 8) return std::nullopt;
  int v[8];
  for (size_t i = 0; i < 8; ++i) {
    if (b[i] < '0' || b[i] > '9') return std::nullopt;
    v[i] = b[i] - '0';
  }
  Ymd d{v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5], v[6] * 10 + v[7]};
  if (!valid_date(d)) return std::nullopt;
  return d;
}

std::string encode_date(std::optional<Ymd> d) {
  // An invalid date is stored as an empty one. For the rest valid_date holds the year to 1 through
  // 9999, so the text below is exactly eight characters.
  if (!d || !valid_date(*d)) return std::string(8, ' ');
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", d->year, d->month, d->day);
  return std::string(buf, 8);
}

bool decode_logical(std::string_view b) {
  if (b.empty()) return false;
  const char c = b[0];
  return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

uint32_t decode_memo_block(std::string_view b) {
  const size_t first = b.find_first_not_of(std::string_view(" \0", 2));
  if (first == std::string_view::npos) return 0;
  const size_t past = b.find_first_not_of("0123456789", first);
  // Only blanks may follow the digits: one changed byte never makes the
  // field read as another block or as no memo.
  if (past == first || b.find_first_not_of(' ', past) != std::string_view::npos)
    return kBadMemoBlock;
  uint64_t n = 0;
  for (size_t i = first; i < past && i < b.size(); ++i) {
    n = n * 10 + static_cast<unsigned>(b[i] - '0');
    if (n >= kBadMemoBlock) return kBadMemoBlock;
  }
  return static_cast<uint32_t>(n);
}

std::string encode_memo_block(uint32_t block, uint16_t width) {
  // Block 0 is the file's header and never holds a memo, so 0 stands for no memo and is written as
  // blanks, which decode_memo_block reads back as 0.
  if (block == 0) return std::string(width, ' ');
  return fixed_text(block, width, 0);
}

}  // namespace qv::dbf
