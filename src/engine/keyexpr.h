// Key expressions of indexes: a small evaluator for the expressions that
// index files carry ("str(menunumber,6)+str(itemnumber,4,1)").
//
// It knows field names (with or without an alias "A->"), numeric and
// character literals, a leading "-" on numbers, "+" (joins texts, adds
// numbers), and the functions
// str(n[,w[,d]]), upper(), substr(s,start[,count]), dtos(), trim(), rtrim()
// and ltrim(). A value of the wrong kind is a "type mismatch (in index key)",
// a field the table lacks an "undefined identifier (in index key)" with its
// name, anything else an "expression error (in index key)". The
// text is compiled once against the table's fields; evaluation then reads
// the raw bytes of a record.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/value.h"

namespace qv {

// A field that a key names: its place among the table's fields and its form.
struct KeyField {
  size_t index = 0;
  char type = 'C';
  int width = 0;
  int decimals = 0;
};

// Finds a field by alias ("" when none was written) and name; nullopt when
// the table has no such field under that alias.
using KeyFieldLookup =
    std::function<std::optional<KeyField>(std::string_view alias, std::string_view name)>;

// The raw bytes of each field of one record.
class KeyRecord {
 public:
  virtual ~KeyRecord() = default;
  virtual std::string_view field(size_t index) const = 0;
};

class KeyExpr {
 public:
  // Compiles `text`; throws Failure(kExpressionError) in context "index key"
  // with `model` as the operation name.
  static KeyExpr compile(std::string_view text, const KeyFieldLookup& lookup,
                         std::string_view model);
  KeyExpr(KeyExpr&&) noexcept;
  KeyExpr& operator=(KeyExpr&&) noexcept;
  ~KeyExpr();

  // The expression's value for one record (character, numeric or date).
  Value evaluate(const KeyRecord& record) const;
  // For a character expression: appends its text to `out` (what evaluate
  // gives, without building intermediate values) and returns true; false for
  // other kinds.
  bool append_text(const KeyRecord& record, std::string& out) const;
  const std::string& text() const { return text_; }

  struct Node;

 private:
  KeyExpr(std::string text, std::unique_ptr<Node> root, std::string model);
  std::string text_;
  std::unique_ptr<Node> root_;
  std::string model_;
};

// The key text of a value for an index with keys of `key_size` bytes and
// `decimals` decimals: characters cut or blank-filled to the key size,
// numbers by the numeric key rule, dates as YYYYMMDD. Other kinds:
// Failure(kExpressionError) in context "index key".
std::string key_text(const Value& v, uint16_t key_size, uint16_t decimals);

// YYYYMMDD of a date, eight blanks for the empty date.
std::string date_digits(Date d);

}  // namespace qv
