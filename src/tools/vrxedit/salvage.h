// Reading a menu set that may be damaged, keeping every record that can be
// read: a missing item table reads as no items, a missing title table is
// rebuilt from the menus the items name, a memo that cannot be read (its
// block past the end of the memo file) reads as blank. Each such change is
// one line of `done`. A table or settings file that is there but cannot be
// read leaves nothing to repair: `refused` says why, and nothing is read.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "formats/memvar.h"
#include "sets/set_builder.h"

namespace qv::edit {

struct Salvage {
  MenuSetDescription tables;
  std::vector<memvar::Record> settings;  // settings.dat, empty when it is missing
  std::vector<std::string> done;         // what reading changed, one line each
  std::string refused;                   // why the set cannot be read; "" when it was
};

// Whether the host directory `set_dir` holds either table of a set.
bool holds_a_table(const std::string& set_dir);

Salvage salvage_set(const std::string& set_dir);

}  // namespace qv::edit
