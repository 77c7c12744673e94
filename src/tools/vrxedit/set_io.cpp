// The editor's whole-set files over the shared publisher, set reader and
// set check.
#include "tools/vrxedit/set_io.h"

#include <filesystem>

#include "sets/live_version.h"
#include "sets/publish.h"
#include "sets/set_check.h"
#include "sets/set_reader.h"
#include "sets/set_tables.h"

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

void copy_set_files(const std::string& from, const std::string& to) {
  namespace fs = std::filesystem;
  static const char* const kFiles[] = {"vrx.dbf",      "vrx.dbt",      "vrx.ntx",
                                       "vrxtitle.dbf", "vrxtitle.dbt", "vrxtitle.ntx",
                                       "settings.dat"};
  // The directory stays (a change that could not be published may have
  // failed for want of room beside the set); its files go.
  fs::create_directories(to);
  for (const auto& e : fs::directory_iterator(to)) fs::remove_all(e.path());
  const std::string live = live_dir_of(from);  // a set published by pointer
  for (const char* name : kFiles)
    if (const auto found = find_in_dir(live, name))
      fs::copy_file(*found, fs::path(to) / fs::path(*found).filename());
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
