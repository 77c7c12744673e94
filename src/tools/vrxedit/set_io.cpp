// Interim whole-set files for the editor, until the shared publisher lands.
#include "tools/vrxedit/set_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "store/set_builder.h"

namespace qv::edit {

namespace fs = std::filesystem;

struct SetLock::Held {
  int fd = -1;
  ~Held() {
    if (fd >= 0) ::close(fd);
  }
};

SetLock::SetLock(std::unique_ptr<Held> held) : held_(std::move(held)) {}
SetLock::SetLock(SetLock&&) noexcept = default;
SetLock& SetLock::operator=(SetLock&&) noexcept = default;
SetLock::~SetLock() = default;

SetLock SetLock::take(const std::string& set_dir) {
  const fs::path p(set_dir);
  const std::string file = (p.parent_path() / ("." + p.filename().string() + ".lock")).string();
  auto held = std::make_unique<Held>();
  held->fd = ::open(file.c_str(), O_RDWR | O_CREAT, 0644);
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  if (held->fd < 0 || ::fcntl(held->fd, F_SETLK, &fl) != 0)
    throw std::runtime_error("the set is being edited by another process");
  return SetLock(std::move(held));
}

bool set_exists(const std::string& set_dir) {
  return fs::exists(fs::path(set_dir) / "vrx.dbf") && fs::exists(fs::path(set_dir) / "vrxtitle.dbf");
}

SetOnDisk read_set(const std::string&) { throw std::runtime_error("no set reader yet"); }

std::vector<std::string> set_faults(const std::string&) { return {}; }

void write_set(const std::string& dir, const EditSet& set,
               const std::vector<memvar::Record>& settings) {
  build_menu_set(dir, set.tables());
  std::ofstream out(fs::path(dir) / "settings.dat", std::ios::binary);
  out << memvar::encode(settings);
}

void publish(const SetLock&, const std::string& set_dir, const EditSet& set,
             const std::vector<memvar::Record>& settings) {
  const fs::path p(set_dir);
  const fs::path fresh = p.parent_path() / ("." + p.filename().string() + ".new");
  fs::remove_all(fresh);
  fs::create_directories(fresh);
  write_set(fresh.string(), set, settings);
  fs::remove_all(p);
  fs::rename(fresh, p);
}

}  // namespace qv::edit
