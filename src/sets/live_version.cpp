// Reading the pointer of a set published by pointer.
#include "sets/live_version.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "platform/file_io.h"

namespace qv {

std::optional<long> version_number(const std::string& name) {
  const size_t v = name.rfind(".v");
  if (name.size() < 5 || name[0] != '.' || v == std::string::npos || v < 2) return std::nullopt;
  const std::string digits = name.substr(v + 2);
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  if (name.find_first_of("/\\") != std::string::npos) return std::nullopt;
  return std::stol(digits);
}

LiveVersion live_version(const std::string& set_dir) {
  LiveVersion out;
  const std::string path = (std::filesystem::path(set_dir) / kLivePointer).string();
  auto file = HostFile::open(path, HostFile::Mode::kRead);
  if (!file) {
    if (errno == ENOENT || errno == ENOTDIR) return out;
    out.kind = LiveVersion::Kind::kBad;
    out.why = path + ": " + std::strerror(errno);
    return out;
  }
  constexpr size_t kMost = 256;
  std::string name = file->read_at(0, kMost);
  const size_t n = name.size();
  if (!name.empty() && name.back() == '\n') name.pop_back();
  if (n == kMost || !version_number(name)) {
    out.kind = LiveVersion::Kind::kBad;
    out.why = path + ": names no version of the set";
    return out;
  }
  // The versions stand beside the set directory itself, also when the set
  // was reached through a symbolic link.
  std::error_code ec;
  std::filesystem::path real = std::filesystem::canonical(set_dir, ec);
  if (ec) real = std::filesystem::absolute(set_dir, ec);
  out.kind = LiveVersion::Kind::kPointed;
  out.dir = (real.parent_path() / name).string();
  return out;
}

LiveVersion version_left_behind(const std::string& set_dir) {
  namespace fs = std::filesystem;
  LiveVersion again = live_version(set_dir);
  if (again.kind != LiveVersion::Kind::kInPlace) return again;
  std::error_code ec;
  fs::path real = fs::canonical(set_dir, ec);
  if (ec) return again;
  std::string prefix(1, '.');
  prefix.append(real.filename().string()).append(".v");
  long best = -1;
  for (const auto& e : fs::directory_iterator(real.parent_path(), ec)) {
    const std::string name = e.path().filename().string();
    const auto number = version_number(name);
    if (!number || *number <= best || name.compare(0, prefix.size(), prefix) != 0 ||
        name.size() != prefix.size() + std::to_string(*number).size())
      continue;
    if (!fs::exists(e.path() / kWholeMarker, ec)) continue;
    best = *number;
    again.kind = LiveVersion::Kind::kPointed;
    again.dir = e.path().string();
  }
  return again;
}

std::string live_dir_of(const std::string& set_dir) {
  LiveVersion live = live_version(set_dir);
  if (live.kind == LiveVersion::Kind::kBad) throw std::runtime_error(live.why);
  return live.kind == LiveVersion::Kind::kPointed ? live.dir : set_dir;
}

}  // namespace qv
