// Peak memory of building the item index of a large table, in a process of
// its own: the table is written by a child process first, so the maximum
// resident set size this process reports is that of the build alone.
//
//   build/bench/bench_index_memory [RECORDS]   (default 1000000)
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/bench_tables.h"
#include "engine/tables.h"
#include "platform/child_wait.h"
#include "platform/dos_fs.h"
#include "sets/records.h"

int main(int argc, char** argv) {
  const auto n = static_cast<uint32_t>(argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000);
  const std::string dir = qv::bench::data_dir(n);
  const pid_t child = ::fork();
  if (child == 0) {
    qv::bench::ensure_item_set(dir, n);
    std::_Exit(0);
  }
  if (child < 0 || qv::shell_status(qv::wait_child(child), -1) != 0) return 1;

  rusage before{};
  ::getrusage(RUSAGE_SELF, &before);
  const auto start = std::chrono::steady_clock::now();
  qv::DosFs fs({}, dir);
  qv::RuntimeStatus rs;
  qv::Tables t(fs, rs);
  t.use("VRX");
  t.index_on(qv::kItemKey, "VRX");
  t.close_all();
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  rusage after{};
  ::getrusage(RUSAGE_SELF, &after);
  std::printf("records %u: index built in %.1f ms, peak resident set %.1f MiB (%.1f MiB before)\n",
              n, ms, static_cast<double>(after.ru_maxrss) / 1024.0,
              static_cast<double>(before.ru_maxrss) / 1024.0);
  return static_cast<double>(after.ru_maxrss) / 1024.0 < 64 ? 0 : 2;
}
