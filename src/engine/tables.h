// The table engine: record tables with indexes in numbered work areas.
//
// Work areas 1 to 250 each hold at most one open table with its index
// files, a current record and the flags EOF, BOF and FOUND. Areas are named
// by number, by the letters A to J (areas 1 to 10), or by the alias of the
// table they hold (its file name without extension, upper case). Past the
// last record the pointer stands on a blank phantom record: fields read
// blank, numbers 0, EOF() is true and RECNO() is the record count + 1.
//
// File names are found through the runtime's DOS drive layer, without
// regard to case; ".DBF" and ".NTX" are added to names without extension.
// Every failure goes out as qv::Failure (runtime/failure.h) with the kind of
// the routing table; DOSERROR and NETERR are kept in RuntimeStatus.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dbf_table.h"
#include "formats/dbf.h"
#include "platform/dos_fs.h"
#include "runtime/status.h"
#include "runtime/value.h"

namespace qv {

class NtxIndex;

inline constexpr int kWorkAreas = 250;

class Tables {
 public:
  Tables(DosFs& fs, RuntimeStatus& status, DateSource today = system_today);
  ~Tables();
  Tables(const Tables&) = delete;
  Tables& operator=(const Tables&) = delete;

  // SET DELETED: deleted records are skipped by GO TOP, SKIP and SEEK.
  void set_deleted(bool on) { deleted_ = on; }
  bool deleted_setting() const { return deleted_; }
  // SET EXCLUSIVE: USE opens for exclusive (on) or shared (off) access.
  void set_exclusive(bool on) { exclusive_ = on; }
  bool exclusive() const { return exclusive_; }

  // SELECT by number (1-250).
  void select(int area);
  // SELECT by letter or alias; false (nothing changed) when none matches.
  bool select(std::string_view alias);
  int selected() const { return current_; }
  // The area that a letter or alias names.
  std::optional<int> area_of(std::string_view alias) const;

  // USE name [INDEX a, b, ...]: closes what the current area held and opens
  // the table (memo file too when it has memo fields), then the indexes.
  void use(std::string_view name, const std::vector<std::string>& indexes = {});
  // USE with no name: closes the current area.
  void close_area();
  bool used() const;
  std::string alias() const;

  // INDEX ON key TO name: builds the index over every record of the current
  // table, opens it as the only index and goes to the first record. With
  // `host_path` the file is built there instead of beside the table (a set
  // that must not be written gets its missing index in a private place).
  void index_on(std::string_view key, std::string_view name, const std::string& host_path = {});
  // SET INDEX TO names: closes the area's indexes, opens these; the first
  // controls the order. An empty list leaves natural order.
  void set_index(const std::vector<std::string>& names);

  void go_top();
  void go_bottom();
  void go_to(uint32_t recno);
  void skip(long n = 1);
  // SEEK: the first entry of the controlling index whose key begins with
  // the search value. Not found: FOUND false, EOF true, past the last record.
  bool seek(const Value& key);

  bool eof() const;
  bool bof() const;
  bool found() const;
  uint32_t recno() const;
  uint32_t reccount() const;
  bool is_deleted() const;

  // A field of the current record of the current area, or of the area that
  // `alias` names. "database required" when the area holds no table.
  Value field(std::string_view name);
  Value field(std::string_view alias, std::string_view name);
  bool has_field(std::string_view name) const;

  // REPLACE field WITH value in the current record; every open index of the
  // area is kept in step.
  void replace(std::string_view field, const Value& v);
  // APPEND BLANK: a blank record at the end, made current.
  void append_blank();
  // DELETE of the current record.
  void delete_record();
  // RLOCK of the current record (shared access); always true when exclusive.
  bool rlock();
  void unlock();

  // Creates a new, empty table file (and its memo file) with these fields;
  // nothing is opened. "open error" with MODEL "CREATE" when it cannot.
  void create(std::string_view name, const std::vector<dbf::FieldDef>& fields);

  // CLOSE DATABASES: closes all tables and indexes, writing what is pending.
  void close_all();

 private:
  struct Area;
  Area& area();
  const Area& area() const;
  // Work area `number`, 1 to kWorkAreas.
  Area& area(int number) { return *areas_[static_cast<size_t>(number)]; }
  const Area& area(int number) const { return *areas_[static_cast<size_t>(number)]; }
  Area& require_table(std::string_view what);
  // The host path of an existing file, or the "open error" of `model`.
  std::string resolve_host(std::string_view model, const std::string& tried);
  void open_index(Area& a, std::string_view name, std::string_view model);
  // Where a move starts in the area's order (the controlling index, or
  // record numbers): its first or last record, or the one after or before
  // the current record.
  enum class From { kTop, kBottom, kAfter, kBefore };
  void position(Area& a, uint32_t recno);
  void to_eof(Area& a);
  bool visible(Area& a, uint32_t recno);
  bool move_to_visible(Area& a, From from);
  bool start_index(Area& a, From from);
  static uint32_t start_record(const Area& a, From from);
  bool settle_index(Area& a, bool forward, bool found_any);
  bool settle_records(Area& a, uint32_t recno, bool forward);
  void go_end(From from);
  void skip_forward(Area& a);
  bool skip_back(Area& a);
  void sync_cursor(Area& a);
  void before_move(Area& a);

  DosFs& fs_;
  RuntimeStatus& status_;
  DateSource today_;
  bool deleted_ = false;
  bool exclusive_ = true;
  int current_ = 1;
  std::array<std::unique_ptr<Area>, kWorkAreas + 1> areas_;
};

}  // namespace qv
