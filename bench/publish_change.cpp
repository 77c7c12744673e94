// One title change published into a set of any size, as the editor's
// Enter does it, timed apart from the terminal:
//
//   publish_change SET_DIR [REPS]
//
// The set (bench/make_big_set) is read once; each rep changes the main
// menu's title and publishes the whole set with the shared publisher.
// Prints the time of the build (the publisher's write step) and of the
// whole publish, per rep and their medians, in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sets/publish.h"
#include "sets/set_reader.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: publish_change SET_DIR [REPS]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const int reps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  qv::MenuSet set = qv::read_menu_set(dir);
  std::vector<double> builds, totals;
  for (int rep = 0; rep < reps; ++rep) {
    for (auto& t : set.tables.titles)
      if (t.MENUNUMBER == 1) t.TITLE = "Main menu " + std::to_string(rep);
    auto lock = qv::PublishLock::acquire(dir);
    double build = 0;
    const auto start = Clock::now();
    qv::publish_set(lock, dir, qv::PublishMode::kReplace, [&](const std::string& n) {
      const auto t = Clock::now();
      qv::write_menu_set(n, set);
      build = ms_since(t);
    });
    const double total = ms_since(start);
    builds.push_back(build);
    totals.push_back(total);
    std::printf("rep %d: build %.1f ms, publish %.1f ms\n", rep + 1, build, total);
  }
  std::printf("median: build %.1f ms, publish %.1f ms\n", median(builds), median(totals));
  return 0;
}
