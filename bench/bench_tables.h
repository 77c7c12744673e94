// Large menu tables for the benchmarks, written straight in the table
// layout (a million records through REPLACE would measure the writer, not
// the index). Records come in a scrambled order of (menu, item) so that an
// index build has real sorting to do.
#pragma once

#include <cstdint>
#include <string>

namespace qv::bench {

inline constexpr int kItemsPerMenu = 50;

// Writes vrx.dbf (+ vrx.dbt) with `records` items and vrxtitle.dbf with one
// title per menu into `dir`, unless a table of that size is already there.
// Index files are left as they are.
void ensure_item_set(const std::string& dir, uint32_t records);

// A directory for benchmark data: $QV_BENCH_DIR or /tmp/qv-bench, with a
// subdirectory per size.
std::string data_dir(uint32_t records);

// The item key of record position `i` (from 0) of a generated table.
std::string item_key_of(uint32_t i);

}  // namespace qv::bench
