// How the table engine reports what goes wrong with its files: the one
// place that turns host errors and damaged bytes into runtime failures.
//
//   cannot open or create a file     "open error", MODEL the operation,
//                                    operand the file name as tried,
//                                    DOSERROR from the host error
//   held by another opener           the same, DOSERROR 32; NETERR for USE
//   damaged table or memo file       "open error", DOSERROR 13 (invalid data)
//   damaged index file               "index file corrupted"
//   a write that fails               "open error", DOSERROR from the host error
#pragma once

#include <string>
#include <string_view>

#include "formats/corrupt.h"
#include "runtime/status.h"

namespace qv {

inline constexpr int kDosInvalidData = 13;

[[noreturn]] void raise_open_error(RuntimeStatus& status, std::string_view model,
                                   const std::string& name, int dos_error, bool net_error = false);
// The host error `err` (errno) of operation `model` on `name`.
[[noreturn]] void raise_host_error(RuntimeStatus& status, std::string_view model,
                                   const std::string& name, int err);
// Damage found in the file `name` while doing `model`.
[[noreturn]] void raise_damage(RuntimeStatus& status, std::string_view model,
                               const std::string& name, const formats::Corrupt& c);

}  // namespace qv
