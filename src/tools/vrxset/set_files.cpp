// A set's files from its TOML text, record by record, and the build
// directory beside the set.
#include "tools/vrxset/set_files.h"

#include <chrono>
#include <filesystem>
#include <random>
#include <vector>

#include "sets/set_builder.h"
#include "sets/set_reader.h"

namespace qv::vrxset {
namespace {

namespace fs = std::filesystem;

// The records straight into the tables' files.
class WriteRecords : public SetRecordSink {
 public:
  explicit WriteRecords(const std::string& dir) : dir_(dir) {}
  void begin(bool doscommand_memo) override {
    writer_.reset();  // a start over: the files begun are dropped
    writer_.emplace(dir_, doscommand_memo);
  }
  void add(const TitleRecord& t) override { writer_->add(t); }
  void add(const ItemRecord& r) override { writer_->add(r); }
  void finish(bool doscommand_memo) {
    if (!writer_) writer_.emplace(dir_, doscommand_memo);
    writer_->finish();
  }

 private:
  std::string dir_;
  std::optional<MenuSetWriter> writer_;
};

class DropRecords : public SetRecordSink {
 public:
  void begin(bool) override {}
  void add(const TitleRecord&) override {}
  void add(const ItemRecord&) override {}
};

constexpr auto kLeftBehind = std::chrono::minutes(10);

// Whether nothing in the build directory `dir` changed for a while.
bool left_behind(const fs::path& dir) {
  std::error_code ec;
  const auto now = fs::file_time_type::clock::now();
  auto newest = fs::last_write_time(dir, ec);
  if (ec) return false;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const auto t = fs::last_write_time(e.path(), ec);
    if (ec) return false;
    newest = std::max(newest, t);
  }
  return !ec && now - newest > kLeftBehind;
}

constexpr size_t kTagLength = 8;
constexpr std::string_view kTagDigits = "0123456789abcdefghijklmnopqrstuvwxyz";

// Whether `name` is `prefix` and a tag, as BuildDir::make names them.
bool is_build_dir(const std::string& name, const std::string& prefix) {
  return name.size() == prefix.size() + kTagLength && name.compare(0, prefix.size(), prefix) == 0 &&
         name.find_first_not_of(kTagDigits, prefix.size()) == std::string::npos;
}

void remove_left_behind(const fs::path& parent, const std::string& prefix) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(parent, ec)) {
    const std::string name = e.path().filename().string();
    if (is_build_dir(name, prefix) && e.is_directory(ec) && !e.is_symlink(ec) &&
        left_behind(e.path()))
      fs::remove_all(e.path(), ec);
  }
}

std::string random_tag() {
  static std::mt19937_64 random{std::random_device{}()};
  std::string tag;
  for (size_t i = 0; i < kTagLength; ++i) tag.push_back(kTagDigits[random() % kTagDigits.size()]);
  return tag;
}

}  // namespace

TomlStreamResult write_set_files(std::string_view text, std::string_view set_name,
                                 const std::string& dir) {
  WriteRecords records(dir);
  TomlStreamResult r = stream_toml_set(text, set_name, records);
  if (!r.problems.empty()) return r;
  records.finish(r.doscommand_memo);
  if (r.settings) write_settings_file(dir, *r.settings);
  return r;
}

TomlStreamResult check_set_text(std::string_view text, std::string_view set_name) {
  DropRecords none;
  return stream_toml_set(text, set_name, none);
}

std::optional<BuildDir> BuildDir::make(const std::string& set_dir) {
  fs::path p = fs::path(set_dir).lexically_normal();
  if (!p.has_filename()) p = p.parent_path();  // a trailing slash
  const std::string base = p.filename().string();
  if (base.empty() || base == "." || base == "..") return std::nullopt;
  fs::path parent = p.parent_path();
  if (parent.empty()) parent = ".";
  const std::string prefix = "." + base + ".build.";
  remove_left_behind(parent, prefix);
  for (int attempt = 0; attempt < 10; ++attempt) {
    const fs::path dir = parent / (prefix + random_tag());
    std::error_code ec;
    if (fs::create_directory(dir, ec)) return BuildDir(dir.string());
    if (ec && ec != std::errc::file_exists) return std::nullopt;
  }
  return std::nullopt;
}

BuildDir& BuildDir::operator=(BuildDir&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

BuildDir::~BuildDir() { remove(); }

void BuildDir::remove() {
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
  path_.clear();
}

bool BuildDir::move_into(const std::string& dir) const {
  std::error_code ec;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(path_, ec)) files.push_back(e.path());
  if (ec) return false;
  for (const fs::path& f : files) {
    fs::rename(f, fs::path(dir) / f.filename(), ec);
    if (ec) return false;
  }
  return true;
}

}  // namespace qv::vrxset
