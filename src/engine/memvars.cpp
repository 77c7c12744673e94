// SAVE and RESTORE of variables.
#include "engine/memvars.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "formats/memvar.h"
#include "platform/host_file.h"
#include "runtime/dos_error.h"
#include "runtime/failure.h"

namespace qv {
namespace {

// Converts runtime variables to memory-variable records and back, and moves them through a host
// file. Saving sorts the variables, keeps those that match the pattern and can be stored, encodes
// them together and replaces the file in one call; restoring finds the file, reads it whole and
// decodes its records in order. Both first complete the name with .MEM and clear the DOS error,
// and a file that cannot be opened sets that error before the failure is thrown.
std::string with_extension(std::string_view file, std::string_view ext) {
  const size_t slash = file.find_last_of("\\/:");
  const size_t dot = file.find('.', slash == std::string_view::npos ? 0 : slash + 1);
  std::string out(file);
  if (dot == std::string_view::npos) out += ext;
  return out;
}

[[noreturn]] void open_error(RuntimeStatus& status, std::string_view op, const std::string& name,
                             int err) {
  status.dos_error = dos_error_from_errno(err);
  throw Failure(FailureKind::kOpenError, std::string(op), {Value(name)});
}

// Width and decimals of a saved number: whole numbers 10 and 0; others keep
// the width they carry, or 10 (20 when the integer part does not fit in ten
// characters) plus the decimals and their point.
void numeric_form(const Numeric& n, memvar::Record& r) {
  // Tested before the carried width, so 5 with width 8 and 2 decimals is still stored as 10 and 0.
  // NaN, infinities and whole values of 1e15 or more go on to the branches below.
  if (std::isfinite(n.value) && n.value == std::trunc(n.value) && std::fabs(n.value) < 1e15) {
    r.width = 10;
    r.decimals = 0;
  } else if (n.width > 0) {
    r.width = static_cast<uint8_t>(n.width);
    r.decimals = static_cast<uint8_t>(n.decimals);
  } else {
    // The minus sign takes one of the ten characters, so the lower limit has nine digits and the
    // upper one ten. Without a carried width, 2.5 with 2 decimals gets 10 + 3 = 13, and
    // -1234567890.5 with 1 decimal gets 20 + 2 = 22.
    const bool fits = n.value >= -999999999.0 && n.value <= 9999999999.0;
    r.width = static_cast<uint8_t>((fits ? 10 : 20) + (n.decimals > 0 ? n.decimals + 1 : 0));
    r.decimals = static_cast<uint8_t>(n.decimals);
  }
}

bool to_record(const NamedValue& v, memvar::Record& r) {
  r.name = v.name;
  const Value& x = v.value;
  if (x.is_char()) {
    r.type = memvar::Type::kCharacter;
    r.text = x.chr();
  } else if (x.is_numeric()) {
    r.type = memvar::Type::kNumeric;
    r.number = x.num().value;
    numeric_form(x.num(), r);
  } else if (x.is_date()) {
    r.type = memvar::Type::kDate;
    r.number = x.date().day;
  } else if (x.is_logical()) {
    r.type = memvar::Type::kLogical;
    r.logical = x.logical();
  } else {
    return false;  // undefined values and arrays are not saved
  }
  return true;
}

Value from_record(const memvar::Record& r) {
  switch (r.type) {
    case memvar::Type::kCharacter: return Value(r.text);
    case memvar::Type::kNumeric: return Value::number(r.number, r.width, r.decimals);
    case memvar::Type::kDate: return Value(Date{static_cast<int32_t>(r.number)});
    case memvar::Type::kLogical: return Value(r.logical);
  }
  return Value();
}

}  // namespace

bool matches_pattern(std::string_view name, std::string_view pattern) {
  size_t i = 0;
  for (; i < pattern.size(); ++i) {
    // Tested before the name's length, so "A*" also accepts "A". Whatever follows the star is
    // ignored: "A*Z" accepts "ABC".
    if (pattern[i] == '*') return true;
    if (i >= name.size()) return false;
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  // Without a star the lengths must agree: "A?" accepts "AB" but neither "A" nor "ABC".
  return i == name.size();
}

bool memvar_record(const NamedValue& v, memvar::Record& r) { return to_record(v, r); }

void save_variables(const DosFs& fs, RuntimeStatus& status, std::string_view file,
                    std::string_view pattern, std::vector<NamedValue> vars) {
  const std::string name = with_extension(file, ".MEM");
  // `vars` is the function's own copy, so sorting it leaves the caller's order alone.
  std::sort(vars.begin(), vars.end(),
            [](const NamedValue& a, const NamedValue& b) { return a.name < b.name; });
  std::vector<memvar::Record> records;
  for (const NamedValue& v : vars) {
    memvar::Record r;
    if (matches_pattern(v.name, pattern) && to_record(v, r)) records.push_back(std::move(r));
  }
  status.dos_error = 0;
  auto host = fs.place(name);
  // A directory standing where the file would go denies the access.
  if (!host) open_error(status, "SAVE", name, fs.find(name) ? EACCES : ENOENT);
  if (replace_file(*host, memvar::encode(records), false) == WriteResult::kCannotCreate)
    open_error(status, "SAVE", name, errno);
}

std::vector<NamedValue> restore_variables(const DosFs& fs, RuntimeStatus& status,
                                          std::string_view file) {
  const std::string name = with_extension(file, ".MEM");
  status.dos_error = 0;
  auto host = fs.find(name);
  if (!host) open_error(status, "RESTORE", name, ENOENT);
  auto bytes = read_whole_file(*host);
  if (!bytes) open_error(status, "RESTORE", name, errno);
  std::vector<NamedValue> out;
  const memvar::Decoded d = memvar::decode(*bytes);
  for (size_t i = 0; i < d.records.size(); ++i) {
    // A damaged value is none: the variable keeps the value it has.
    if (std::find(d.damaged.begin(), d.damaged.end(), i) != d.damaged.end()) continue;
    out.push_back(NamedValue{d.records[i].name, from_record(d.records[i])});
  }
  return out;
}

}  // namespace qv
