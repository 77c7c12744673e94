// The menu editor run in-process on the headless platform: a start
// directory in a temporary folder, scripted keys, copies of the screen at
// chosen times, and the published set read back and checked.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sets/set_check.h"
#include "sets/set_reader.h"
#include "support/runner_rig.h"
#include "tools/vrxedit/editor.h"
#include "tools/vrxedit/menu_forms.h"
#include "tools/vrxedit/salvage.h"

namespace qv::test {

class EditorRig {
 public:
  explicit EditorRig(const std::string& set_name = "NEW")
      : runner(set_name, "start"), set(set_name) {}

  // Runs the editor on the set until the script ends it; the exit status.
  int run() {
    install_watch();
    const edit::SetPlace place = edit::place_set(*runner.f.fs, set);
    std::optional<edit::SetLock> lock;
    if (edit::holds_a_table(place.host_dir)) lock.emplace(edit::SetLock::take(place.host_dir));
    return edit::run_editor(runner.session(), place, std::move(lock), {}, &error);
  }
  // A fresh process on the same directories (the editor or the runner).
  void restart() {
    runner.restart();
    watches_.clear();
    shots_.clear();
  }

  // Keys, each byte of `text` a key, due at virtual time `at`.
  void type_at(uint64_t at, const std::string& text) { platform().type_at(at, text); }
  void key_at(uint64_t at, int code) { platform().key_at(at, code); }

  // A copy of the screen at time `t` (taken before the keys due then are
  // read); ask before run().
  void snapshot_at(uint64_t t) { shots_[t]; }
  const ScreenBuffer& shot(uint64_t t) const { return *shots_.at(t); }
  bool has_shot(uint64_t t) const { return shots_.count(t) && shots_.at(t).has_value(); }
  // Calls `f` at time `t`, before the keys due then are read.
  void at(uint64_t t, std::function<void()> f) { watches_[t] = std::move(f); }

  std::string set_dir() const { return runner.set_path(); }
  MenuSet published() const { return read_menu_set(set_dir()); }
  // The faults (warnings left out) of the published set.
  std::vector<std::string> faults() const {
    CheckOptions o;
    o.check_commands = false;
    std::vector<std::string> out;
    for (const SetFault& f : check_menu_set(set_dir(), o))
      if (f.level != FaultLevel::kWarning) out.push_back(f.line());
    return out;
  }
  // The trimmed names of menu `menu`'s items in key order.
  std::vector<std::string> names(int menu) const {
    std::vector<std::pair<double, std::string>> found;
    for (const ItemRecord& r : published().tables.items)
      if (r.MENUNUMBER == menu) found.push_back({r.ITEMNUMBER, trim(r.NAME)});
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (auto& f : found) out.push_back(f.second);
    return out;
  }
  std::optional<TitleRecord> title(int menu) const {
    for (const TitleRecord& t : published().tables.titles)
      if (t.MENUNUMBER == menu) return t;
    return std::nullopt;
  }
  std::optional<ItemRecord> item(int menu, int number) const {
    for (const ItemRecord& r : published().tables.items)
      if (r.MENUNUMBER == menu && r.ITEMNUMBER == number) return r;
    return std::nullopt;
  }

  HeadlessPlatform& platform() { return runner.platform(); }
  Publics& pub() { return runner.pub(); }

  RunnerRig runner;
  std::string set;
  std::string error;

 private:
  static std::string trim(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    s.erase(0, s.find_first_not_of(' '));
    return s;
  }
  // A tick handler runs at every key poll before the keys are read, so what
  // it sees is the state the next key finds.
  void install_watch() {
    if (shots_.empty() && watches_.empty()) return;
    runner.rt().keyboard.add_tick_handler([this](uint32_t, uint32_t) -> std::optional<uint32_t> {
      const uint64_t now = platform().now();
      std::optional<uint32_t> next;
      auto wake = [&](uint64_t t) {
        if (t > now && (!next || t - now < *next)) next = static_cast<uint32_t>(t - now);
      };
      for (auto& [t, copy] : shots_) {
        if (!copy && t <= now) copy = runner.rt().display.buffer();
        if (!copy) wake(t);
      }
      for (auto it = watches_.begin(); it != watches_.end();) {
        if (it->first > now) {
          wake(it->first);
          ++it;
          continue;
        }
        auto f = std::move(it->second);
        it = watches_.erase(it);
        f();
      }
      return next;
    });
  }

  std::map<uint64_t, std::optional<ScreenBuffer>> shots_;
  std::map<uint64_t, std::function<void()>> watches_;
};

}  // namespace qv::test
