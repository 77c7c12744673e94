// One open index file: its B-tree over the file, its compiled key
// expression, and the shared-access rule that a reader re-reads the first
// 12 header bytes before each use and drops its cached pages when the change
// counter moved. INDEX ON builds a new file in bulk.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/dbf_table.h"
#include "engine/keyexpr.h"
#include "engine/table_file.h"
#include "formats/ntx_tree.h"
#include "runtime/status.h"

namespace qv {

class FilePageStore;

class NtxIndex {
 public:
  // SET INDEX: opens `host` (`name` as tried, for failure reports).
  static std::unique_ptr<NtxIndex> open(const std::string& host, const std::string& name,
                                        Access access, RuntimeStatus& status,
                                        const KeyFieldLookup& lookup, std::string_view model);
  // INDEX ON: writes a new index file for every record of `table`: keys
  // streamed from the table, sorted, and written as pages bottom-up into a
  // file beside `host` that then replaces it.
  static void build(DbfTable& table, std::string_view key_expression, const KeyFieldLookup& lookup,
                    const std::string& host, const std::string& name, RuntimeStatus& status);
  ~NtxIndex();
  // The table this index orders: from now on each page read has every
  // entry checked for a record that `table` has. `table` outlives it.
  void bound_records(DbfTable& table);

  const std::string& name() const { return name_; }
  const ntx::Header& header() const { return tree_->header(); }
  // The key of a record of `table`.
  std::string key_of(std::string_view record, const dbf::Header& table) const;
  // A search value as key text: text as it is, numbers and dates by the
  // key rules.
  std::string search_text(const Value& v) const;

  // Cursor and updates; damage found on the way is "index file corrupted".
  bool first();
  bool last();
  bool next();
  bool prev();
  bool seek(std::string_view value);
  bool locate(std::string_view key, uint32_t recno);
  const std::optional<ntx::Entry>& current() const { return tree_->current(); }
  void insert(std::string_view key, uint32_t recno);
  void remove(std::string_view key, uint32_t recno);
  // A bound on the entries a walk can meet in a sound file.
  uint64_t entry_bound();

 private:
  NtxIndex() = default;
  void before_use();
  template <typename F>
  auto guarded(F&& f) -> decltype(f());

  std::unique_ptr<TableFile> file_;
  std::unique_ptr<FilePageStore> store_;
  std::unique_ptr<ntx::Tree> tree_;
  std::unique_ptr<ntx::RecordCount> records_;
  std::optional<KeyExpr> expr_;
  std::string name_;
  RuntimeStatus* status_ = nullptr;
};

}  // namespace qv
