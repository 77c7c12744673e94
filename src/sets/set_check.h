// The set check: a menu set opened as the runner opens it, and every broken
// rule reported, one fault per line with its file and record number.
//
// Faults: whatever the runner's table engine refuses when it reads every
// record and field (a deletion flag neither blank nor *, a memo it cannot
// read), fields the runner cannot read, number fields with junk behind
// their digits, unknown item types, menu numbers out of range, items not
// numbered 1..n in key order, menus of more than 99 items, submenus that
// open a menu without a title record, menus that no item opens, a top menu
// without a title record, second title records, texts wider than the menu
// window (an item text over 69 characters with its leading blank, a title
// or help text over 70), colour attributes outside 0 to 255 (titles and
// settings), a memo file of blocks other than 512 bytes, a damaged logical
// in settings.dat, a script (a command whose first line begins with #!)
// that its shell's syntax check refuses, and missing, damaged or stale
// indexes (a full walk: the key expression, every page once, every record
// once, keys in order and matching their records). Warnings: a submenu or
// top menu without items (an empty menu), a program of any line of a batch
// command that is not found on PATH, %1 to %9 in a script, a command item
// without a command, a setting of the wrong kind (ignored at start).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv {

enum class FaultLevel {
  kWarning,     // reported; the set still passes
  kFault,       // a broken rule: the runner shows it wrongly or fails
  kUnreadable,  // the set could not be read at all
};

struct SetFault {
  std::string file;    // "vrx.dbf", "vrx.ntx", "settings.dat", or the set directory
  int64_t record = 0;  // record number, 0 when the fault is not in one record
  std::string what;    // names and keys of the set in CP437
  FaultLevel level = FaultLevel::kFault;

  // "vrx.dbf record 12: what", "vrx.ntx: what"; warnings start "warning: ".
  std::string line() const;
  bool operator==(const SetFault&) const = default;
};

struct CheckOptions {
  // Where commands are looked for; nullopt: the PATH of the environment.
  std::optional<std::string> path;
  bool check_commands = true;
};

// Every fault of the set in host directory `set_dir`, in file order: item
// table, title table, indexes, settings.
std::vector<SetFault> check_menu_set(const std::string& set_dir, const CheckOptions& options = {});

// 0 when there is no fault (warnings allowed), 1 when there is one, 2 when
// the set could not be read.
int check_status(const std::vector<SetFault>& faults);

}  // namespace qv
