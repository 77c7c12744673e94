// Failures of the table engine's files.
#include "engine/table_errors.h"

#include "runtime/dos_error.h"
#include "runtime/failure.h"

namespace qv {

// Turns file trouble into thrown failures, storing any DOS error in the shared status before the
// throw so that a handler finds it there; host errors are translated from errno, with the raw
// number kept in the detail text.
void raise_open_error(RuntimeStatus& status, std::string_view model, const std::string& name,
                      int dos_error, bool net_error) {
  status.dos_error = dos_error;
  status.net_error = net_error;
  throw Failure(FailureKind::kOpenError, std::string(model), {Value(name)});
}

void raise_host_error(RuntimeStatus& status, std::string_view model, const std::string& name,
                      int err) {
  status.dos_error = dos_error_from_errno(err);
  std::string detail = name;
  detail.append(": host error ").append(std::to_string(err));
  throw Failure(FailureKind::kOpenError, std::string(model), {Value(name)}).detail(detail);
}

void raise_damage(RuntimeStatus& status, std::string_view model, const std::string& name,
                  const formats::Corrupt& c) {
  std::string detail = name;
  detail.append(": ").append(c.what());
  // Index damage leaves the DOS error as it was and names the file only in the detail text.
  if (c.kind() == formats::FileKind::kIndex)
    throw Failure(FailureKind::kIndexFileCorrupted).detail(detail);
  status.dos_error = kDosInvalidData;
  throw Failure(FailureKind::kOpenError, std::string(model), {Value(name)}).detail(detail);
}

}  // namespace qv
