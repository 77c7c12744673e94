// Writes a menu set directory from a description in code: the item and title
// tables with their memo file, written straight in the table layout (the
// bytes the table engine's APPEND BLANK and REPLACE would leave), and the
// indexes, built by the table engine itself. vrxset, the editor, the tests
// of every layer and the demo set write sets this way.
//
// The tables have the fixed layout of the field lists in
// store/record_fields.h, in their order.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "formats/dbf.h"
#include "sets/record_fields.h"
#include "sets/records.h"

namespace qv {

struct MenuSetDescription {
  std::vector<ItemRecord> items;
  std::vector<TitleRecord> titles;
  bool item_index = true;              // write vrx.ntx
  bool title_index = true;             // write vrxtitle.ntx
  bool doscommand_memo = true;         // DOSCOMMAND as a memo; false: C 254
  std::vector<size_t> deleted_items;   // positions in `items` marked deleted
  std::vector<size_t> deleted_titles;  // positions in `titles` marked deleted
};

// Item and title records in one line each, for whoever describes a set in
// code (tests, the demo, the benchmarks). A title gets the default colours.
ItemRecord command_item(double menu, double item, std::string name, std::string command,
                        std::string help = "");
ItemRecord submenu_item(double menu, double item, std::string name, double submenu,
                        std::string help = "");
ItemRecord text_item(double menu, double item, std::string name, std::string text, double width,
                     double lines, std::string help = "");
TitleRecord menu_title(double menu, std::string title);

// Field layouts of the two tables, from the field lists.
std::vector<dbf::FieldDef> item_fields(bool doscommand_memo);
std::vector<dbf::FieldDef> title_fields();

// Writes a set into the existing host directory `host_dir` a record at a
// time, holding no more than a record of it: items and titles, each in
// their table's order, then finish() puts the table, memo and index files
// in place, replacing those there. Each file is written beside its name
// and renamed into place once whole; a writer that goes before finish()
// leaves the files there as they were (old indexes aside, which are
// removed at the start). Throws qv::Failure when the engine cannot write
// them.
class MenuSetWriter {
 public:
  MenuSetWriter(const std::string& host_dir, bool doscommand_memo);
  MenuSetWriter(const MenuSetWriter&) = delete;
  MenuSetWriter& operator=(const MenuSetWriter&) = delete;
  ~MenuSetWriter();

  void add(const ItemRecord& r, bool deleted = false);
  void add(const TitleRecord& r, bool deleted = false);
  // Puts the files in place, with the indexes asked for. Nothing may be
  // added after it.
  void finish(bool item_index = true, bool title_index = true);

 private:
  struct Streams;
  std::unique_ptr<Streams> streams_;
};

// Writes the set into the existing host directory `host_dir`, replacing
// the table, memo and index files there. Throws qv::Failure when the engine
// cannot write them.
void build_menu_set(const std::string& host_dir, const MenuSetDescription& set);

}  // namespace qv
