// One open table file with its memo file: records in and out as values.
//
// Writes go straight to the file: a changed record is written in place,
// then the header's first 12 bytes (date, record count); an appended record
// is written with the end byte behind it before the header counts it. A
// table closed after changes gets its whole header rewritten, the end byte
// after the last record, and the file cut behind it. At any moment the file
// is one that a reader of the format opens.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/table_file.h"
#include "formats/calendar.h"
#include "formats/dbf.h"
#include "runtime/status.h"
#include "runtime/value.h"

namespace qv {

// Today's date for table headers.
using DateSource = std::function<Ymd()>;
Ymd system_today();

class MemoFile;

// The value of a character, numeric, date or logical field from its record
// bytes; no value (undefined) for any other type (memo fields need their
// memo file).
Value plain_field_value(char type, std::string_view bytes, int width, int decimals);

class DbfTable {
 public:
  // Opens the table at `host` (`name` is the file name as tried, for
  // failure reports); `memo_name` names its memo file, which `find_memo`
  // looks up only when the table has memo fields (nullopt: not found).
  struct Names {
    std::string host, name, memo_name;
    std::function<std::optional<std::string>()> find_memo;
  };
  static std::unique_ptr<DbfTable> open(const Names& names, Access access, RuntimeStatus& status,
                                        DateSource today);
  // Writes a new, empty table (and memo file) with these fields.
  static void create(const std::string& host, const std::string& name, const std::string& memo_host,
                     const std::string& memo_name, const dbf::Header& header, RuntimeStatus& status,
                     Ymd today);
  ~DbfTable();

  const dbf::Header& header() const { return header_; }
  const std::string& name() const { return name_; }
  uint32_t record_count() const { return header_.record_count; }
  bool shared() const { return file_->access() == Access::kShared; }
  // Shared access: takes up records that other openers appended.
  void refresh_count();

  // The bytes of record `recno`; a blank record past the last one.
  const std::string& record(uint32_t recno);
  // The deletion flag alone (one byte read unless the record is at hand).
  bool deleted(uint32_t recno);
  Value value(const dbf::Field& f, std::string_view record_bytes);

  // REPLACE of one field in record `recno`.
  void write_field(uint32_t recno, const dbf::Field& f, const Value& v);
  void set_deleted(uint32_t recno, bool deleted);
  // APPEND BLANK: the new record's number, or 0 when shared access could not
  // lock it.
  uint32_t append_blank();
  // A record locked is read again: another opener may have changed it.
  bool try_lock(uint32_t recno) {
    forget_block();
    return file_->try_lock_record(recno);
  }
  void unlock(uint32_t recno) { file_->unlock_record(recno); }
  // Streams every record, in record order, reading the file in large chunks.
  void scan(const std::function<void(uint32_t recno, std::string_view record)>& visit);

  // Writes what is pending; the destructor closes without reporting.
  void close();

 private:
  DbfTable() = default;
  void write_record(uint32_t recno, const std::string& bytes);
  // The block number in memo field `f`'s bytes of the current record; bytes
  // that are no number are a damaged table.
  uint32_t memo_block(const dbf::Field& f, std::string_view bytes) const;
  void write_prefix();
  [[noreturn]] void write_failed(int err);

  std::unique_ptr<TableFile> file_;
  std::unique_ptr<MemoFile> memo_;
  dbf::Header header_;
  std::string name_;
  RuntimeStatus* status_ = nullptr;
  DateSource today_;
  bool changed_ = false;
  // A record's deletion flag: a blank or "*", else the table is damaged.
  static void check_flag(std::string_view flag, uint64_t at);
  // The record last asked for, and the block of records read with it: the
  // records of one aligned block come in one read, so a menu that goes over
  // its records again while it is built reads each from the file once.
  // Forgotten wherever another opener may have changed them.
  void forget_block() {
    cached_recno_ = 0;
    block_.clear();
  }
  bool from_block(uint32_t recno);
  // The records of one aligned block, and the number of its first record.
  uint32_t records_per_block() const;
  // Keeps the first block of records where `head`, the file's first bytes
  // read at the open, holds all of it.
  void keep_first_block(std::string_view head);
  uint32_t cached_recno_ = 0;
  std::string cached_;
  uint32_t block_first_ = 0;  // the record number of block_'s first byte
  std::string block_;
};

}  // namespace qv
