// Scenario tests of the whole runner in-process: a menu set written into a
// temporary start directory, the runner run on the headless platform with
// scripted keys, and the files it leaves read back.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "formats/memvar.h"
#include "runner/initialize.h"
#include "store/set_builder.h"
#include "support/session.h"
#include "support/set_files.h"

namespace qv::test {

// Item and title records in one line each: command_item, submenu_item,
// text_item and menu_title (store/set_builder.h).
using qv::command_item;
using qv::menu_title;
using qv::submenu_item;
using qv::text_item;

// Records of a settings file: number_setting, text_setting, flag_setting
// and date_setting (support/set_files.h).

// Reading a screen: the text of the one row drawn in attribute `attr`
// (trimmed; "" when no row or more than one holds it), and the first row
// whose text contains `text` (-1 when none).
std::string row_in_attr(const ScreenBuffer& b, uint8_t attr);
int row_with(const ScreenBuffer& b, const std::string& text);
// Whether any cell of the screen shows `text`.
bool shows(const ScreenBuffer& b, const std::string& text);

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
  // A new run on the same directories, as the driver would start one: only
  // the files of the last run survive. Snapshots asked for are dropped.
  void restart();

  // Asks for a copy of the screen buffer at virtual time `t` (at least 1),
  // taken before any key due at that time is read. Ask before run().
  void snapshot_at(uint64_t t);
  // The copy taken at `t`; fails the test when none was taken.
  const ScreenBuffer& shot(uint64_t t) const;

  // The settings file the runner left in the set directory, by name.
  std::map<std::string, memvar::Record> settings() const;
  // Writes a settings file into the set directory.
  void write_settings(const std::vector<memvar::Record>& records);
  // The item record (menu, item) as the item table now holds it.
  std::optional<ItemRecord> item(double menu, double number);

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

 private:
  std::map<uint64_t, std::optional<ScreenBuffer>> shots_;
};

}  // namespace qv::test
