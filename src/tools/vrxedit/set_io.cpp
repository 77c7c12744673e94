// The editor's whole-set files over the shared publisher, set reader and
// set check.
#include "tools/vrxedit/set_io.h"

#include <filesystem>

#include "platform/ascii.h"
#include "sets/live_version.h"
#include "sets/publish.h"
#include "sets/set_check.h"
#include "sets/set_reader.h"

namespace qv::edit {
namespace {

MenuSet menu_set_of(const EditSet& set, const std::vector<memvar::Record>& settings) {
  MenuSet m;
  m.tables = set.tables();
  if (!settings.empty()) m.settings = settings;  // none: no settings.dat, the defaults stand
  return m;
}

}  // namespace

struct SetLock::Held {
  PublishLock lock;
};

SetLock::SetLock(std::unique_ptr<Held> held) : held_(std::move(held)) {}
SetLock::SetLock(SetLock&&) noexcept = default;
SetLock& SetLock::operator=(SetLock&&) noexcept = default;
SetLock::~SetLock() = default;

SetLock SetLock::take(const std::string& set_dir) {
  return SetLock(std::make_unique<Held>(Held{PublishLock::acquire(set_dir)}));
}

bool set_exists(const std::string& set_dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(set_dir, ec)) return false;
  const LiveVersion live = live_version(set_dir);
  if (live.kind == LiveVersion::Kind::kBad) return true;  // reading it says what is wrong
  const std::string dir = live.kind == LiveVersion::Kind::kPointed ? live.dir : set_dir;
  bool items = false, titles = false;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = ascii_lower(e.path().filename().string());
    items = items || name == "vrx.dbf";
    titles = titles || name == "vrxtitle.dbf";
  }
  return items && titles;
}

SetOnDisk read_set(const std::string& set_dir) {
  MenuSet m = read_menu_set(set_dir);
  SetOnDisk disk{EditSet(m.tables), m.settings.value_or(std::vector<memvar::Record>{})};
  return disk;
}

SetFaults set_faults(const std::string& set_dir) {
  CheckOptions options;
  options.check_commands = false;
  const std::vector<SetFault> faults = check_menu_set(set_dir, options);
  SetFaults out;
  out.unreadable = check_status(faults) == 2;
  for (const SetFault& f : faults)
    if (f.level != FaultLevel::kWarning) out.lines.push_back(f.line());
  return out;
}

void write_set(const std::string& dir, const EditSet& set,
               const std::vector<memvar::Record>& settings) {
  write_menu_set(dir, menu_set_of(set, settings));
}

void publish(const SetLock& lock, const std::string& set_dir, const EditSet& set,
             const std::vector<memvar::Record>& settings) {
  publish_set(lock.held_->lock, set_dir, PublishMode::kReplace,
              [&](const std::string& dir) { write_set(dir, set, settings); });
}

}  // namespace qv::edit
