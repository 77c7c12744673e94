// Benchmarks of vrxset on a set of 100,000 items (2,000 menus of 50, a tree
// of submenus from menu 1, commands and a text item in every menu): reading
// the TOML, building the set (what `vrxset build --replace` does: read,
// write beside, swap in), checking it, dumping it. The first run also shows
// that a build of the dump gives the same records and settings.
//
//   build/bench/bench_vrxset [--benchmark_filter=...]
//   build/bench/bench_vrxset --write-toml FILE [ITEMS]   the TOML alone (of ITEMS items,
//                                                         default 100,000), for the tool
// Data goes to $QV_BENCH_DIR (default /tmp/qv-bench).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "platform/host_file.h"
#include "sets/publish.h"
#include "sets/set_check.h"
#include "sets/set_reader.h"
#include "tools/vrxset/toml_reader.h"
#include "tools/vrxset/toml_writer.h"

namespace qv::bench {
namespace {

constexpr int kMenus = 2000, kItemsPerMenu = 50;

std::string bench_dir() {
  const char* d = std::getenv("QV_BENCH_DIR");
  const std::string dir = std::string(d && *d ? d : "/tmp/qv-bench") + "/vrxset";
  std::filesystem::create_directories(dir);
  return dir;
}

// Menu m opens the next unused menu numbers with its first items until all
// `menus` (2,000) are reached; the other items are commands, the last a text.
std::string big_toml(int menus = kMenus) {
  std::string out = "[set]\n\n[settings]\nhelp_text = \"A set of " +
                    std::to_string(menus * kItemsPerMenu) + " items\"\n";
  int next_menu = 2;
  for (int m = 1; m <= menus; ++m) {
    const std::string ms = std::to_string(m);
    out += "\n[[menu]]\nnumber = " + ms + "\ntitle = \"Menu " + ms + "\"\n";
    for (int i = 1; i <= kItemsPerMenu; ++i) {
      const std::string is = std::to_string(i);
      out += "\n[[menu.item]]\n";
      if (i < kItemsPerMenu && next_menu <= menus && i <= 10) {
        const std::string sub = std::to_string(next_menu++);
        out += "text = \"Submenu " + sub + "\"\nkind = \"submenu\"\nsubmenu = " + sub + "\n";
      } else if (i == kItemsPerMenu) {
        out += "text = \"About menu " + ms + "\"\nkind = \"text\"\ndisplay = \"\"\"\nMenu " + ms +
               " of the benchmark set.\nIts last item.\n\"\"\"\n";
      } else {
        out += "text = \"Item " + is + " of menu " + ms + "\"\nhelp = \"Runs command " + is +
               "\"\nkind = \"command\"\ncommand = \"\"\"\necho " + ms + " " + is +
               "\npause\n\"\"\"\n";
        if (i % 10 == 0) out += "arguments = \"Which file?\"\nlast_arguments = \"/etc/passwd\"\n";
      }
    }
  }
  return out;
}

const std::string& toml_text() {
  static const std::string text = big_toml();
  return text;
}

MenuSet parsed() {
  auto r = vrxset::read_toml_set(toml_text(), "BIG");
  if (!r.set) {
    std::cerr << "bench set: line " << r.problems.front().line << ": " << r.problems.front().message
              << "\n";
    std::abort();
  }
  return std::move(*r.set);
}

std::string built_set() {
  static const std::string dir = [] {
    const std::string d = bench_dir() + "/BIG";
    const MenuSet set = parsed();
    auto lock = PublishLock::acquire(d);
    publish_set(lock, d, PublishMode::kReplace,
                [&](const std::string& n) { write_menu_set(n, set); });
    return d;
  }();
  return dir;
}

void BM_ReadToml(benchmark::State& state) {
  const std::string& text = toml_text();
  for (auto _ : state) benchmark::DoNotOptimize(vrxset::read_toml_set(text, "BIG"));
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadToml)->Unit(benchmark::kMillisecond);

// What `vrxset build --replace` does once it has the file's bytes.
void BM_BuildSet(benchmark::State& state) {
  const std::string& text = toml_text();
  const std::string dir = bench_dir() + "/BUILT";
  for (auto _ : state) {
    auto r = vrxset::read_toml_set(text, "BUILT");
    auto lock = PublishLock::acquire(dir);
    publish_set(lock, dir, PublishMode::kReplace,
                [&](const std::string& n) { write_menu_set(n, *r.set); });
  }
  state.counters["items"] = kMenus * kItemsPerMenu;
}
BENCHMARK(BM_BuildSet)->Unit(benchmark::kMillisecond);

void BM_CheckSet(benchmark::State& state) {
  const std::string dir = built_set();
  CheckOptions opts;
  size_t faults = 0;
  for (auto _ : state) faults = check_menu_set(dir, opts).size();
  state.counters["faults"] = static_cast<double>(faults);
  if (faults) state.SkipWithError("the bench set has faults");
}
BENCHMARK(BM_CheckSet)->Unit(benchmark::kMillisecond);

void BM_DumpSet(benchmark::State& state) {
  const std::string dir = built_set();
  for (auto _ : state) benchmark::DoNotOptimize(vrxset::dump_toml(read_menu_set(dir), "BIG"));
}
BENCHMARK(BM_DumpSet)->Unit(benchmark::kMillisecond);

// Not a timing: dump the bench set, build the dump, read both back.
void BM_RoundTripIsExact(benchmark::State& state) {
  const std::string dir = built_set();
  bool same = false;
  for (auto _ : state) {
    const MenuSet first = read_menu_set(dir);
    const vrxset::DumpResult d = vrxset::dump_toml(first, "BIG");
    auto back = vrxset::read_toml_set(d.text, "BIG");
    const std::string again = bench_dir() + "/AGAIN";
    std::filesystem::remove_all(again);
    std::filesystem::create_directories(again);
    write_menu_set(again, *back.set);
    const MenuSet second = read_menu_set(again);
    same = d.left_out.empty() && first.tables.items == second.tables.items &&
           first.tables.titles == second.tables.titles && first.settings == second.settings;
  }
  state.counters["same"] = same ? 1 : 0;
  if (!same) state.SkipWithError("the round trip changed the set");
}
BENCHMARK(BM_RoundTripIsExact)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qv::bench

int main(int argc, char** argv) {
  // --write-toml FILE [ITEMS]: the set's TOML (ITEMS a multiple of 50).
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--write-toml") == 0) {
    const int items = argc == 4 ? std::atoi(argv[3]) : qv::bench::kMenus * qv::bench::kItemsPerMenu;
    std::ofstream(argv[2], std::ios::binary)
        << qv::bench::big_toml(std::max(1, items / qv::bench::kItemsPerMenu));
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
