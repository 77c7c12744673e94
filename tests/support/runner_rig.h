// Scenario tests of the whole runner in-process: a menu set written into a
// temporary start directory (set_rig.h), the runner run on the headless
// platform with scripted keys, copies of the screen at chosen times, and the
// files it leaves read back.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runner/initialize.h"
#include "support/set_rig.h"

namespace qv::test {

class RunnerRig : public SetRig {
 public:
  using SetRig::SetRig;

  // Runs the runner with these command-line words until it ends; the exit
  // status. The script must end the program (or it ends by ScriptExhausted,
  // which propagates).
  int run(const std::vector<std::string>& words, RunOptions opts = {});
  // A new run on the same directories (SetRig::restart); snapshots asked
  // for are dropped.
  void restart();

  // Asks for a copy of the screen buffer at virtual time `t` (at least 1),
  // taken before any key due at that time is read. Ask before run().
  void snapshot_at(uint64_t t);
  // The copy taken at `t`; fails the test when none was taken.
  const ScreenBuffer& shot(uint64_t t) const;

 private:
  std::map<uint64_t, std::optional<ScreenBuffer>> shots_;
};

}  // namespace qv::test
