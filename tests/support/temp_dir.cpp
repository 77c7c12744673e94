// Temporary directories for tests.
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace qv::test {

// Makes a uniquely named directory under the system's temporary directory, resolves the relative
// names of the other methods below it and removes the whole tree at the end.
TempDir::TempDir() {
  // mkdtemp writes the unique name over the six X characters, so it needs a modifiable string.
  std::string tmpl = (fs::temp_directory_path() / "qvtest.XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  // Symbolic links are resolved, so the path compares equal to other resolved paths.
  path_ = fs::canonical(tmpl).string();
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
