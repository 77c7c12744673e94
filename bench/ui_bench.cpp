// Speed of the interactive services on the headless platform.
//
// Every scripted key is due one tick after the one before, so each goes the
// whole way a typed key goes: the key poll finds nothing, the screen is
// presented, the platform waits, the poll takes the key, the service acts on
// it, redraws the rows that changed and calls its callback.
//
//   build/bench/ui_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <string>

#include "platform/headless.h"
#include "platform/keys.h"
#include "runtime/registry.h"
#include "ui/achoice.h"
#include "ui/display.h"
#include "ui/keyboard.h"
#include "ui/memoedit.h"

namespace {

using namespace qv;

struct Rig {
  HeadlessPlatform platform;
  Display display{platform};
  Registry registry;
  ProcStack procs;
  Keyboard keyboard{platform, display, registry, procs};
};

// One ACHOICE call over 99 items in a 10-row window: down to the bottom and
// back up, twice, then Esc. The callback rewrites a help line on every call,
// as the menu window's callback does.
void BM_AchoiceKeystroke(benchmark::State& state) {
  ValueArray items;
  for (int i = 1; i <= 99; ++i) items.push_back(Value(" Menu item number " + std::to_string(i)));
  int keys = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Rig r;
    r.platform.set_idle_limit(1);
    r.registry.define("CHOICEFUNC", [&r](Args a) {
      r.display.say(20, 10,
                    "Help text for item " +
                        std::to_string(static_cast<int>(a[1].number_or_zero())) +
                        "                                        ");
      const bool esc = a[0].number_or_zero() == 3 && r.keyboard.lastkey() == key::kEsc;
      return Value::number(esc ? 0 : 2);
    });
    uint64_t t = 0;
    keys = 0;
    for (int round = 0; round < 2; ++round) {
      for (int i = 0; i < 98; ++i, ++keys) r.platform.key_at(++t, key::kDown);
      for (int i = 0; i < 98; ++i, ++keys) r.platform.key_at(++t, key::kUp);
    }
    r.platform.key_at(++t, key::kEsc);
    ++keys;
    AchoiceRequest q;
    q.top = 5, q.left = 10, q.bottom = 14, q.right = 69;
    q.items = &items;
    q.callback = "choicefunc";
    state.ResumeTiming();
    benchmark::DoNotOptimize(achoice(r.display, r.keyboard, r.registry, q));
  }
  state.counters["per_key"] = benchmark::Counter(
      keys, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AchoiceKeystroke)->Unit(benchmark::kMillisecond);

// A 1 MiB text of 60-column lines of words.
std::string big_text() {
  std::string t;
  const std::string words = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do ";
  while (t.size() < (1u << 20)) {
    t += words.substr(0, 58);
    t += "\r\n";
  }
  return t;
}

void run_viewer(benchmark::State& state, int pages) {
  static const std::string text = big_text();
  for (auto _ : state) {
    state.PauseTiming();
    Rig r;
    r.platform.set_idle_limit(1);
    r.registry.define("MDISPFUNC", [](Args) { return Value::number(0); });
    uint64_t t = 0;
    for (int i = 0; i < pages; ++i) r.platform.key_at(++t, key::kPgDn);
    r.platform.key_at(++t, key::kEsc);
    MemoeditRequest q;
    q.text = text, q.top = 5, q.left = 8, q.bottom = 19, q.right = 71;
    q.edit = false, q.callback = "mdispfunc", q.line_length = 64;
    state.ResumeTiming();
    benchmark::DoNotOptimize(memoedit(r.display, r.keyboard, r.registry, q));
  }
  if (pages > 0)
    state.counters["per_page"] = benchmark::Counter(
        pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Opening the 1 MiB text (copy and layout) and leaving at once.
void BM_MemoeditOpen1MiB(benchmark::State& state) { run_viewer(state, 0); }
BENCHMARK(BM_MemoeditOpen1MiB)->Unit(benchmark::kMillisecond);

// Paging through the whole 1 MiB text: 18,000 lines, 1,200 pages of 15.
void BM_MemoeditPage1MiB(benchmark::State& state) { run_viewer(state, 1200); }
BENCHMARK(BM_MemoeditPage1MiB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
