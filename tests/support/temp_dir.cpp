// Temporary directories for tests.
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace qv::test {

// A directory of a new name under the system's temporary directory: made
// only where no entry is, so that no other run's directory is taken over.
TempDir::TempDir() {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::mt19937_64 gen((static_cast<uint64_t>(seed()) << 32) ^ seed());
  std::uniform_int_distribution<size_t> pick(0, sizeof kChars - 2);
  const fs::path base = fs::temp_directory_path();
  for (int tries = 0; tries < 100; ++tries) {
    std::string name = "qvtest.";
    for (int i = 0; i < 8; ++i) name += kChars[pick(gen)];
    std::error_code ec;
    if (fs::create_directory(base / name, ec)) {
      // Only this user's, as mkdtemp makes them.
      fs::permissions(base / name, fs::perms::owner_all, fs::perm_options::replace);
      // "/" between components on every system, as the host layer writes them.
      path_ = fs::canonical(base / name).generic_string();
      return;
    }
    if (ec) throw std::runtime_error("cannot make a directory under " + base.string());
  }
  throw std::runtime_error("no free temporary directory name under " + base.string());
}

TempDir::~TempDir() {
  // With an error code a failed removal is ignored; an exception leaving a destructor would end
  // the test program.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string TempDir::mkdir(std::string_view rel) const {
  fs::create_directories(at(rel));
  return at(rel);
}

void TempDir::write(std::string_view rel, std::string_view bytes) const {
  fs::path p = at(rel);
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::string TempDir::read(std::string_view rel) const {
  std::ifstream in(at(rel), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + at(rel));
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool TempDir::exists(std::string_view rel) const { return fs::exists(at(rel)); }

}  // namespace qv::test
