// The table files of a set read whole into memory, for the whole-set reader
// and the set check: no open lock is taken (a runner may be showing the
// set, and reading changes nothing), fields and memo texts are read as the
// table engine reads them.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/dbf.h"
#include "runtime/value.h"
#include "sets/record_fields.h"
#include "sets/records.h"

namespace qv {

// The host path of `name` in `dir`, found without regard to case, or
// nullopt.
std::optional<std::string> find_in_dir(const std::string& dir, const std::string& name);

struct LoadedTable {
  std::string name;   // as the runner names it: "vrx.dbf"
  std::string bytes;  // the whole file
  dbf::Header header;
  std::optional<std::string> memo;  // the memo file's bytes, when the table has memo fields
  std::string memo_name;            // "vrx.dbt"

  // The bytes of record `recno` (1 to the record count).
  std::string_view record(uint32_t recno) const {
    return std::string_view(bytes).substr(header.record_offset(recno), header.record_length);
  }
};

// Reads `file` of `dir` (found in any case) with its memo file. Throws the
// table engine's qv::Failure: "open error" for a missing file, a damaged
// header, records cut short, or a missing or damaged memo file.
LoadedTable load_table(const std::string& dir, const std::string& file);

// Why the memo at `block` cannot be read (past the end of the memo file, or
// a megabyte without its end byte); nullopt when it can.
std::optional<std::string> memo_problem(const LoadedTable& t, uint32_t block);

// The memo text at `block` (empty for 0): up to its end byte or the end of
// the file. Throws the engine's failure for a memo_problem.
std::string memo_at(const LoadedTable& t, uint32_t block);

// The value of field `f` in `record` as the engine reads it (memo fields
// through the memo file); undefined for a type the engine cannot read.
Value field_value(const LoadedTable& t, const dbf::Field& f, std::string_view record);

// The live records of an item or title table with their record numbers,
// fields found by name (a field that is missing or of another kind stays
// blank or 0); the numbers of deleted records go to `deleted`. A memo that
// cannot be read throws the engine's failure, unless `on_memo` is given: it
// is told the record, the field and why, and the field stays blank.
template <typename Record>
struct LiveRecord {
  uint32_t recno = 0;
  Record record;
};
using MemoFaultHandler =
    std::function<void(uint32_t recno, const std::string& field, const std::string& why)>;
std::vector<LiveRecord<ItemRecord>> live_items(const LoadedTable& t, std::vector<uint32_t>* deleted,
                                               const MemoFaultHandler& on_memo = {});
std::vector<LiveRecord<TitleRecord>> live_titles(const LoadedTable& t,
                                                 std::vector<uint32_t>* deleted);

// A window of a file: the bytes at any place, read in pieces of 256 KiB so
// that a walk in file order reads each piece once.
class FileWindow {
 public:
  FileWindow() = default;
  explicit FileWindow(std::ifstream file);
  uint64_t size() const { return size_; }
  // Up to `n` bytes at `at` (fewer at the end of the file), valid until the
  // next call.
  std::string_view at(uint64_t at, size_t n);

 private:
  std::ifstream file_;
  uint64_t size_ = 0, start_ = 0;
  std::string buffer_;
};

// A table of a set opened for reading a record at a time: only its header
// is held, records and memo texts are read from the files when asked for,
// so that a walk over a set of any size holds one record at a time. Reads
// what load_table reads and fails as it fails.
class SetTableFile {
 public:
  // Opens `file` of `dir` (found in any case) with its memo file. Throws
  // the failures of load_table.
  SetTableFile(const std::string& dir, const std::string& file);

  const dbf::Header& header() const { return header_; }
  const std::string& name() const { return name_; }

  // Whether record `recno` (1 to the record count) is marked deleted.
  bool deleted(uint32_t recno) const;
  // The bytes of record `recno`, valid until the next read.
  std::string_view record(uint32_t recno) const;
  // The live record `recno` as live_items / live_titles read it (a memo
  // that cannot be read goes to `on_memo` as there, when it is given).
  ItemRecord item(uint32_t recno, const MemoFaultHandler& on_memo = {}) const;
  TitleRecord title(uint32_t recno) const;
  // MENUNUMBER and ITEMNUMBER of record `recno` (0 where the table has no
  // such number field), without its memos.
  std::pair<double, double> menu_and_item(uint32_t recno) const;
  // The first `n` bytes of the memo file (fewer when it is shorter; none
  // when the table has no memo file).
  std::string memo_head(size_t n) const;
  const std::string& memo_name() const { return memo_name_; }

 private:
  std::string memo_at(uint32_t block) const;
  std::string read_memo(uint32_t block, std::optional<std::string>& why) const;
  double number(const dbf::Field* f, std::string_view record) const;
  template <typename Record, size_t N>
  Record decode(const RecordField<Record> (&fields)[N], uint32_t recno,
                const MemoFaultHandler& on_memo) const;

  std::string name_, memo_name_;
  dbf::Header header_;
  mutable FileWindow file_, memo_;
  mutable std::string record_;  // the record being decoded
  bool has_memo_ = false;
  const dbf::Field* menu_ = nullptr;  // MENUNUMBER and ITEMNUMBER, when N fields
  const dbf::Field* item_ = nullptr;
};

}  // namespace qv
