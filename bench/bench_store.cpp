// Benchmarks of the menu store: building the item index, SEEK on a large
// index, and opening a set whose indexes exist.
//
//   build/bench/bench_store [--benchmark_filter=...]
// Data goes to $QV_BENCH_DIR (default /tmp/qv-bench) and is reused.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <sstream>

#include "bench/bench_tables.h"
#include "platform/dos_fs.h"
#include "platform/headless.h"
#include "routines/runtime.h"
#include "sets/records.h"
#include "store/menu_store.h"

namespace qv::bench {
namespace {

// Builds just the index files that are missing. This is enough because ensure_item_set removes
// both of them whenever it rewrites the tables, so an index file found here was built after the
// last rewrite.
void ensure_indexes(const std::string& dir, uint32_t n) {
  ensure_item_set(dir, n);
  DosFs fs({}, dir);
  RuntimeStatus status;
  Tables t(fs, status);
  if (!fs.find("vrx.ntx")) {
    t.use("VRX");
    t.index_on(kItemKey, "VRX");
  }
  if (!fs.find("vrxtitle.ntx")) {
    t.use("VRXTITLE");
    t.index_on(kTitleKey, "VRXTITLE");
  }
}

// Bytes this process has read so far (all reads, page cache or not).
uint64_t bytes_read() {
  // Each line is a name and a number, so the pairs read cleanly and the name keeps its colon. If
  // the file can't be opened the result is 0, and BM_OpenSet then reports 0 bytes per open.
  std::ifstream io("/proc/self/io");
  std::string name;
  uint64_t value = 0;
  while (io >> name >> value)
    if (name == "rchar:") return value;
  return 0;
}

// The table is written before the loop and so stays out of the timing. Opening, sorting, writing
// and closing are all inside it, with a new Tables object for every pass.
void BM_BuildItemIndex(benchmark::State& state) {
  const auto n = static_cast<uint32_t>(state.range(0));
  const std::string dir = data_dir(n);
  ensure_item_set(dir, n);
  for (auto _ : state) {
    DosFs fs({}, dir);
    RuntimeStatus status;
    Tables t(fs, status);
    t.use("VRX");
    t.index_on(kItemKey, "VRX");
    t.close_all();
  }
  state.counters["records"] = n;
}
BENCHMARK(BM_BuildItemIndex)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_SeekItem(benchmark::State& state) {
  const auto n = static_cast<uint32_t>(state.range(0));
  const std::string dir = data_dir(n);
  ensure_indexes(dir, n);
  DosFs fs({}, dir);
  RuntimeStatus status;
  Tables t(fs, status);
  t.set_deleted(true);
  t.use("VRX", {"VRX"});
  // The fixed seed gives the same sequence of keys on every run, so that two runs can be compared.
  std::mt19937 rng(42);
  std::vector<double> samples;
  samples.reserve(1 << 20);
  size_t misses = 0;
  for (auto _ : state) {
    // The remainder keeps the item number in 0 to n - 1. The generated table holds each of these
    // once, so misses should stay at 0.
    const std::string key = item_key_of(static_cast<uint32_t>(rng() % n));
    const auto start = std::chrono::steady_clock::now();
    const bool found = t.seek(Value(key));
    const auto end = std::chrono::steady_clock::now();
    misses += !found;
    // Sampling stops at the reserved capacity, so push_back does not reallocate between seeks.
    // Later seeks still count towards misses.
    if (samples.size() < samples.capacity())
      samples.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  std::sort(samples.begin(), samples.end());
  state.counters["median_us"] = samples.empty() ? 0 : samples[samples.size() / 2];
  // With 1,000 samples this takes index 990 of the sorted times, and the median above takes index
  // 500.
  state.counters["p99_us"] = samples.empty() ? 0 : samples[samples.size() * 99 / 100];
  state.counters["misses"] = static_cast<double>(misses);
}
BENCHMARK(BM_SeekItem)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_OpenSet(benchmark::State& state) {
  const auto n = static_cast<uint32_t>(state.range(0));
  const std::string dir = data_dir(n);
  ensure_indexes(dir, n);
  HeadlessPlatform platform;
  DosFs fs({}, dir);
  Runtime rt(platform, fs);
  uint64_t read = 0, opens = 0;
  for (auto _ : state) {
    const uint64_t before = bytes_read();
    if (!open_menu_set(rt)) state.SkipWithError("set did not open");
    // Taken before close_all, so reads made while closing are not counted, though the closing is
    // part of the measured time.
    read += bytes_read() - before;
    ++opens;
    rt.tables.close_all();
  }
  state.counters["records"] = n;
  state.counters["bytes_read_per_open"] =
      opens ? static_cast<double>(read) / static_cast<double>(opens) : 0;
}
BENCHMARK(BM_OpenSet)
    ->Arg(100)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qv::bench

BENCHMARK_MAIN();
