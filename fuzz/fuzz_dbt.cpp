// Fuzz target: the memo file reader, every memo a block number can name.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/corrupt.h"
#include "formats/dbt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  try {
    const uint32_t next_free = qv::dbt::parse_next_free(file);
    // The walk starts one block in, so block 0 is never read as a memo. Each memo gets the whole
    // rest of the file, since its text may run past one block.
    for (uint64_t at = qv::dbt::kBlockSize; at < file.size(); at += qv::dbt::kBlockSize) {
      const qv::dbt::MemoText m = qv::dbt::memo_text(file.substr(at));
      const auto plan = qv::dbt::plan_write(static_cast<uint32_t>(at / qv::dbt::kBlockSize),
                                            m.text.size(), file.size(), next_free);
      // A plan that writes elsewhere must not pad to less than the present file size.
      if (plan.block != 0 && !plan.in_place && plan.pad_to < file.size()) __builtin_trap();
    }
  } catch (const qv::formats::Corrupt&) {
  }
  return 0;
}
