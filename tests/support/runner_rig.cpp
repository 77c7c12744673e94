// Scenario tests of the whole runner in-process.
#include "support/runner_rig.h"

#include <gtest/gtest.h>

#include "errors/errorsys.h"
#include "runner/program.h"

namespace qv::test {

int RunnerRig::run(const std::vector<std::string>& words, RunOptions opts) {
  if (!shots_.empty()) {
    // A tick handler runs at every key poll before the keys are read, so a
    // copy taken there shows the screen as the next key finds it.
    rt().keyboard.add_tick_handler([this](uint32_t, uint32_t) -> std::optional<uint32_t> {
      const uint64_t now = platform().now();
      std::optional<uint32_t> next;
      for (auto& [at, copy] : shots_) {
        if (copy) continue;
        if (at <= now)
          copy = rt().display.buffer();
        else if (!next || at - now < *next)
          next = static_cast<uint32_t>(at - now);
      }
      return next;
    });
  }
  return run_program(*f.session, words, opts, contact_lines(nullptr));
}

void RunnerRig::restart() {
  SetRig::restart();
  shots_.clear();
}

void RunnerRig::snapshot_at(uint64_t t) { shots_[t]; }

const ScreenBuffer& RunnerRig::shot(uint64_t t) const {
  static const ScreenBuffer blank(25, 80);
  auto it = shots_.find(t);
  if (it == shots_.end() || !it->second) {
    ADD_FAILURE() << "no screen copy taken at tick " << t;
    return blank;
  }
  return *it->second;
}

}  // namespace qv::test
