// Scenario tests of the whole runner in-process: a menu set written into a
// temporary start directory, the runner run on the headless platform with
// scripted keys, and the files it leaves read back.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runner/initialize.h"
#include "store/set_builder.h"
#include "support/session.h"

namespace qv::test {

// Item and title records in one line each.
ItemRecord command_item(double menu, double item, std::string name, std::string command,
                        std::string help = "");
ItemRecord submenu_item(double menu, double item, std::string name, double submenu,
                        std::string help = "");
ItemRecord text_item(double menu, double item, std::string name, std::string text, double width,
                     double lines, std::string help = "");
TitleRecord menu_title(double menu, std::string title);

class RunnerRig {
 public:
  // The set directory is <start>/<set>; the start directory is `start`.
  explicit RunnerRig(const std::string& set = "sales", const std::string& start = "start",
                     DosFs::DriveMap extra_drives = {});

  // Writes the set (tables, memo file, indexes).
  void build(const MenuSetDescription& spec);
  // Runs the runner with these command-line words until it ends; the exit
  // status. The script must end the program (or it ends by ScriptExhausted,
  // which propagates).
  int run(const std::vector<std::string>& words, RunOptions opts = {});

  std::string set_path(const std::string& rel = "") const;
  std::string start_path(const std::string& rel = "") const;
  // The bytes of a file in the start directory, or nullopt when it is missing.
  std::optional<std::string> start_file(const std::string& name) const;
  std::optional<std::string> set_file(const std::string& name) const;

  // What the screen shows (as last presented) and what the buffer holds.
  std::string row(int r) const;
  std::string text(int r, int c, int len) const;
  uint8_t attr(int r, int c) const;

  HeadlessPlatform& platform() { return f.platform; }
  Publics& pub() { return f.pub; }
  Session& session() { return *f.session; }
  Runtime& rt() { return *f.rt; }

  SessionFixture f;
  std::string set;
  std::string start;
};

}  // namespace qv::test
