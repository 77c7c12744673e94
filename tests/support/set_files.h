// The files of a set directory for tests: a settings file written from
// records, and a snapshot of every file (bytes and modification time) to
// show that a run wrote nothing.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "formats/memvar.h"

namespace qv::test {

// settings.dat in `host_dir` holding exactly `records` (in the order given).
inline void write_settings(const std::string& host_dir,
                           const std::vector<memvar::Record>& records) {
  std::ofstream out(host_dir + "/settings.dat", std::ios::binary);
  out << memvar::encode(records);
}

inline memvar::Record number_setting(const std::string& name, double v) {
  memvar::Record r;
  r.name = name;
  r.type = memvar::Type::kNumeric;
  r.number = v;
  return r;
}
inline memvar::Record text_setting(const std::string& name, const std::string& v) {
  memvar::Record r;
  r.name = name;
  r.type = memvar::Type::kCharacter;
  r.text = v;
  return r;
}
inline memvar::Record flag_setting(const std::string& name, bool v) {
  memvar::Record r;
  r.name = name;
  r.type = memvar::Type::kLogical;
  r.logical = v;
  return r;
}
inline memvar::Record date_setting(const std::string& name, double day) {
  memvar::Record r;
  r.name = name;
  r.type = memvar::Type::kDate;
  r.number = day;
  return r;
}

struct FileState {
  std::string bytes;
  std::filesystem::file_time_type mtime;
  bool operator==(const FileState&) const = default;
};
using DirSnapshot = std::map<std::string, FileState>;

// Every file below `host_dir`, by path relative to it.
inline DirSnapshot snapshot(const std::string& host_dir) {
  DirSnapshot files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(host_dir)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    files[std::filesystem::relative(e.path(), host_dir).string()] = {s.str(), e.last_write_time()};
  }
  return files;
}

// The names of the files that differ between two snapshots (added, removed
// or changed), for a readable failure.
inline std::vector<std::string> changed_files(const DirSnapshot& before, const DirSnapshot& after) {
  std::vector<std::string> names;
  for (const auto& [name, state] : before) {
    auto it = after.find(name);
    if (it == after.end() || !(it->second == state)) names.push_back(name);
  }
  for (const auto& [name, state] : after)
    if (!before.count(name)) names.push_back(name);
  return names;
}

}  // namespace qv::test
