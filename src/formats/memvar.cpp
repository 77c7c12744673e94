// The memory-variable file: encoding and decoding.
#include "formats/memvar.h"

#include <cmath>
#include <optional>

#include "formats/bytes.h"
#include "platform/ascii.h"

namespace qv::memvar {
namespace {

// Turns a list of named values into the bytes of a memory-variable file and back. For each record
// encode writes a fixed header and then a value whose length depends on the type. decode walks the
// same layout, working out that length and comparing it with the bytes left before it touches the
// value. A value that runs past the end sets cut_short and keeps the records already read.
constexpr size_t kHeader = 32;

void put_header(std::string& out, const Record& r, uint8_t b16, uint8_t b17) {
  // Cutting at 10 and filling to 11 leaves at least one NUL after the name.
  std::string name = r.name.substr(0, 10);
  name.resize(11, '\0');
  out += name;
  out.push_back(static_cast<char>(static_cast<uint8_t>(r.type) | 0x80));
  out.append(4, '\0');
  out.push_back(static_cast<char>(b16));
  out.push_back(static_cast<char>(b17));
  out.append(14, '\0');
}

std::string read_name(std::string_view header) {
  std::string name;
  for (size_t i = 0; i < 10; ++i) {
    char c = header[i];
    if (c == '\0' || c == ' ') break;
    name.push_back(ascii_upper(c));
  }
  return name;
}

}  // namespace

// A logical's byte: 1 or 0 as SAVE writes it, or a letter of the table
// logicals (T, Y true; F, N false; either case) as other writers leave it.
// Any other byte is damage, not a true: one changed bit must not switch a
// setting on.
std::optional<bool> logical_byte(char c) {
  switch (c) {
    case '\x01':
    case 'T':
    case 't':
    case 'Y':
    case 'y': return true;
    case '\x00':
    case 'F':
    case 'f':
    case 'N':
    case 'n': return false;
  }
  return std::nullopt;
}

std::string encode(const std::vector<Record>& records) {
  std::string out;
  for (const Record& r : records) {
    switch (r.type) {
      case Type::kCharacter: {
        // The stored size counts the closing NUL, so 65534 characters give 65535, the largest size
        // 16 bits can hold.
        const std::string_view text = std::string_view(r.text).substr(0, kMaxText);
        const uint16_t size = static_cast<uint16_t>(text.size() + 1);
        put_header(out, r, static_cast<uint8_t>(size & 0xFF), static_cast<uint8_t>(size >> 8));
        out += text;
        out.push_back('\0');
        break;
      }
      case Type::kNumeric:
        put_header(out, r, r.width, r.decimals);
        bytes::put_f64(out, r.number);
        break;
      case Type::kDate:
        put_header(out, r, 1, 0);
        bytes::put_f64(out, r.number);
        break;
      case Type::kLogical:
        put_header(out, r, 1, 0);
        out.push_back(r.logical ? 1 : 0);
        break;
    }
  }
  out.push_back('\x1a');
  return out;
}

Decoded decode(std::string_view file) {
  Decoded d;
  size_t at = 0;
  while (file.size() - at >= kHeader) {
    const std::string_view h = file.substr(at, kHeader);
    at += kHeader;
    Record r;
    r.name = read_name(h);
    const char type = static_cast<char>(static_cast<uint8_t>(h[11]) & 0x7F);
    const size_t left = file.size() - at;
    size_t need = 0;
    switch (type) {
      case 'C': need = bytes::u16(h, 16); break;
      case 'N':
      case 'D': need = 8; break;
      case 'L': need = 1; break;
      default: continue;  // unknown type: no value bytes, no value
    }
    if (need > left) {
      d.cut_short = true;
      break;
    }
    const std::string_view v = file.substr(at, need);
    at += need;
    switch (type) {
      case 'C':
        r.type = Type::kCharacter;
        r.text = std::string(v.substr(0, need == 0 ? 0 : need - 1));
        break;
      case 'N':
        r.type = Type::kNumeric;
        r.number = bytes::f64(v, 0);
        r.width = static_cast<uint8_t>(h[16]);
        r.decimals = static_cast<uint8_t>(h[17]);
        break;
      case 'D': {
        r.type = Type::kDate;
        const double day = bytes::f64(v, 0);
        r.number =
            (day == 1.0e99 || !std::isfinite(day) || std::fabs(day) > 2e9) ? 0 : std::trunc(day);
        break;
      }
      case 'L': {
        r.type = Type::kLogical;
        const std::optional<bool> b = logical_byte(v[0]);
        r.logical = b ? *b : v[0] != 0;
        if (!b) d.damaged.push_back(d.records.size());
        break;
      }
    }
    d.records.push_back(std::move(r));
  }
  return d;
}

}  // namespace qv::memvar
