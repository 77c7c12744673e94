// Fuzz target: the memory-variable file decoder, and that what it decodes
// encodes to a file that decodes to the same records.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "formats/memvar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const qv::memvar::Decoded d =
      qv::memvar::decode(std::string_view(reinterpret_cast<const char*>(data), size));
  const qv::memvar::Decoded again = qv::memvar::decode(qv::memvar::encode(d.records));
  if (again.records.size() != d.records.size() || again.cut_short) __builtin_trap();
  for (size_t i = 0; i < d.records.size(); ++i) {
    const auto& a = d.records[i];
    const auto& b = again.records[i];
    if (a.name != b.name || a.type != b.type || a.text != b.text ||
        std::memcmp(&a.number, &b.number, sizeof a.number) != 0 || a.logical != b.logical)
      __builtin_trap();
  }
  return 0;
}
