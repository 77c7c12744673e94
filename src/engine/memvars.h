// SAVE and RESTORE of variables through the memory-variable file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "formats/memvar.h"
#include "platform/dos_fs.h"
#include "runtime/status.h"
#include "runtime/value.h"

namespace qv {

struct NamedValue {
  std::string name;
  Value value;
};

// Whether `name` matches a SAVE pattern: "?" matches one character, "*" the
// rest of the name, every other character itself.
bool matches_pattern(std::string_view name, std::string_view pattern);

// SAVE TO file ALL LIKE pattern: writes the variables whose names match, in
// ascending byte order of name; undefined values and arrays are skipped. A
// file name without an extension gets ".MEM". The file is replaced
// atomically: a write that fails leaves the old file as it was. A file that
// cannot be created is the "open error" of operation "SAVE".
void save_variables(const DosFs& fs, RuntimeStatus& status, std::string_view file,
                    std::string_view pattern, std::vector<NamedValue> vars);

// The file record that SAVE writes for one variable; false for a value that
// SAVE skips (undefined, array). For writers of settings files elsewhere.
bool memvar_record(const NamedValue& v, memvar::Record& r);

// RESTORE FROM file: the variables the file holds, in file order. A file
// that cannot be opened is the "open error" of operation "RESTORE".
std::vector<NamedValue> restore_variables(const DosFs& fs, RuntimeStatus& status,
                                          std::string_view file);

}  // namespace qv
