// Fuzz target: the table file reader, header and every field of every record.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/corrupt.h"
#include "formats/dbf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  // Corrupt is the one accepted failure; any other exception leaves the function and counts as a
  // finding.
  try {
    const qv::dbf::Header h = qv::dbf::parse_header(file, file.size());
    // Records count from 1. The count comes from the input, so the cap of 1000 bounds the time
    // spent on one file.
    for (uint32_t r = 1; r <= h.record_count && r <= 1000; ++r) {
      // substr throws std::out_of_range when the record starts past the end of the file, so a
      // header accepted with too large a count shows up here.
      const std::string_view rec = file.substr(h.record_offset(r), h.record_length);
      for (const qv::dbf::Field& f : h.fields) {
        const std::string_view b = rec.substr(f.offset, f.width);
        switch (f.type) {
          case 'N': (void)qv::dbf::encode_number(qv::dbf::decode_number(b), f); break;
          case 'D': (void)qv::dbf::encode_date(qv::dbf::decode_date(b)); break;
          case 'L': (void)qv::dbf::decode_logical(b); break;
          case 'M': (void)qv::dbf::encode_memo_block(qv::dbf::decode_memo_block(b), f.width); break;
          default: break;
        }
      }
    }
    (void)qv::dbf::encode_header(h, qv::Ymd{2026, 1, 1});
  } catch (const qv::formats::Corrupt&) {
  }
  return 0;
}
