// A menu set in a temporary start directory with a session over it on the
// headless platform: the set written, its files, settings and items read
// back, and the screen as last presented. The runner's rig (runner_rig.h)
// runs the runner on it; the screen layer's tests draw on it directly.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "formats/memvar.h"
#include "sets/set_builder.h"
#include "support/screen_text.h"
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

class SetRig {
 public:
  // The set directory is <start>/<set>; the start directory is `start`.
  // The date is 7 March 1991.
  explicit SetRig(const std::string& set = "sales", const std::string& start = "start",
                  DosFs::DriveMap extra_drives = {});

  // Writes the set (tables, memo file, indexes).
  void build(const MenuSetDescription& spec);
  // A new run on the same directories, as the driver would start one: only
  // the files of the last run survive.
  void restart();

  // The settings file left in the set directory, by name.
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

  // What the screen shows (as last presented).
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
