// The editor's whole-set files over the shared publisher, set reader and
// set check.
#include "tools/vrxedit/set_io.h"

#include <filesystem>
#include <fstream>

#include "formats/ntx.h"
#include "platform/ascii.h"
#include "sets/live_version.h"
#include "sets/publish.h"
#include "sets/set_check.h"
#include "sets/set_reader.h"
#include "sets/set_tables.h"

namespace qv::edit {
namespace {

constexpr const char* kItemFiles[] = {"vrx.dbf", "vrx.dbt", "vrx.ntx"};

MenuSet menu_set_of(const EditSet& set, const std::vector<memvar::Record>& settings) {
  MenuSet m;
  m.tables = set.tables();
  if (!settings.empty()) m.settings = settings;  // none: no settings.dat, the defaults stand
  return m;
}

// A version whose items are those of the live one: the titles and settings
// written, the item table, its memo file and its index copied as they are.
void write_keeping_items(const std::string& dir, const std::string& set_dir, const EditSet& set,
                         const std::vector<memvar::Record>& settings) {
  namespace fs = std::filesystem;
  MenuSet m;
  m.tables.titles = set.titles();
  if (!settings.empty()) m.settings = settings;
  write_menu_set(dir, m);
  const std::string live = live_dir_of(set_dir);
  for (const char* name : kItemFiles) {
    if (const auto written = find_in_dir(dir, name)) fs::remove(*written);
    if (const auto found = find_in_dir(live, name))
      fs::copy_file(*found, fs::path(dir) / fs::path(*found).filename());
  }
}

// Whether the index `name` in `dir` is there and its header names `key`:
// the index is not walked (the full check does that).
bool index_header_names(const std::string& dir, const char* name, const char* key) {
  const auto found = find_in_dir(dir, name);
  if (!found) return false;
  std::ifstream in(*found, std::ios::binary);
  std::string page(ntx::kPageSize, '\0');
  in.read(page.data(), static_cast<std::streamsize>(page.size()));
  if (in.gcount() != static_cast<std::streamsize>(page.size())) return false;
  std::error_code e;
  const uintmax_t size = std::filesystem::file_size(*found, e);
  if (e) return false;
  try {
    return ascii_upper(ntx::parse_header(page, size).expression) == ascii_upper(key);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

std::optional<EditSet> open_sound_set(const std::string& set_dir) {
  try {
    const std::string dir = live_dir_of(set_dir);
    if (!index_header_names(dir, "vrx.ntx", kItemKey) ||
        !index_header_names(dir, "vrxtitle.ntx", kTitleKey))
      return std::nullopt;
    auto file = std::make_shared<const SetFile>(dir);
    if (!file->left_out().empty()) return std::nullopt;
    EditSet set = EditSet::over(std::move(file));
    if (set.needs_repair()) return std::nullopt;
    return set;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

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
  publish_set(lock.held_->lock, set_dir, PublishMode::kReplace, [&](const std::string& dir) {
    if (set.items_changed())
      write_set(dir, set, settings);
    else
      write_keeping_items(dir, set_dir, set, settings);
  });
}

}  // namespace qv::edit
