// The menu tables of a menu set on the table engine: opening the set,
// loading a menu's items, positioning on an item, typed reads of the item
// and title records, the remembered arguments, and the menu history.
//
// The item table vrx.dbf is open in work area A with index VRX (key
// "str(menunumber,6)+str(itemnumber,4,1)"), the title table vrxtitle.dbf in
// area B with index VRXTITLE (key "str(menunumber,6)"). Area A stays
// selected; B is selected only to seek a title.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "routines/runtime.h"
#include "sets/records.h"

namespace qv {

inline constexpr int kItemArea = 1;
inline constexpr int kTitleArea = 2;

// Opens the item and title tables with their indexes, building a missing
// index first; goes to the first record of each and selects area A. False
// when vrx.dbf is missing, or vrxtitle.dbf (the item table then stays open).
// In a set opened shared (network-run mode) a missing index is built for
// this run in a private place and never written into the set.
// `lines` are the caller's statement lines that a failure in opening each
// table reports (0 leaves the line as it stands).
struct OpenLines {
  int items = 0;
  int titles = 0;
};
// The set directory that the current directory's path names now (device and
// inode); nullopt when it cannot be looked at. A publish swaps a new
// directory in under the same path, so two readings that differ mean the set
// was published again in between.
using DirIdentity = std::pair<uint64_t, uint64_t>;
std::optional<DirIdentity> set_dir_identity(Runtime& rt);

// `opened`, when given, learns the identity of the set directory whose
// tables were opened.
bool open_menu_set(Runtime& rt, OpenLines lines = {}, std::optional<DirIdentity>* opened = nullptr);

// Whether the item table of the set in the current directory is held by
// runners that opened it shared, and by no exclusive one: a runner that
// would open it exclusively can still join them in network-run mode.
bool held_by_shared_openers(Runtime& rt);

// Record numbers of menu `menu`'s items in key order: a seek of
// str(menu,6) in area A, then forward while MENUNUMBER equals `menu`.
std::vector<uint32_t> menu_item_records(Runtime& rt, double menu);

// Seeks the item (menu, item) in area A and the title of `menu`
// in area B, selects A; true when the item was found.
bool seek_item(Runtime& rt, double menu, double item);

// The current record of area A (blank and 0 past the last record).
// A text field of the current item; a value of another kind is "type
// mismatch".
std::string item_text(Runtime& rt, const char* field);
ItemRecord current_item(Runtime& rt);
// The current record of area B, read through the alias (blank and 0 when
// the last seek found no title).
TitleRecord current_title(Runtime& rt);

// REPLACE LASTARGS of the current item record.
void remember_args(Runtime& rt, const std::string& args);

// Entering a submenu: str(item,4) onto the item history, str(menu,6) onto
// the menu history.
void push_history(std::string& menu_hist, std::string& item_hist, double menu, double item);
struct HistoryLevel {
  double menu = 0;
  double item = 0;
};
// Going back: the numbers of the last 6 and 4 characters, removed. nullopt,
// and nothing removed, when a history is empty.
std::optional<HistoryLevel> pop_history(std::string& menu_hist, std::string& item_hist);

}  // namespace qv
