// Scenario tests of the whole runner in-process.
#include "support/runner_rig.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "errors/errorsys.h"
#include "platform/cp437.h"
#include "runner/program.h"
#include "store/menu_store.h"

namespace qv::test {

std::string row_in_attr(const ScreenBuffer& b, uint8_t attr) {
  std::string found;
  int rows = 0;
  for (int r = 0; r < b.rows(); ++r) {
    std::string bytes;
    for (int c = 0; c < b.cols(); ++c)
      if (b.attr(r, c) == attr) bytes.push_back(static_cast<char>(b.at(r, c).ch));
    if (bytes.empty()) continue;
    ++rows;
    const size_t first = bytes.find_first_not_of(' ');
    found = first == std::string::npos
                ? ""
                : bytes.substr(first, bytes.find_last_not_of(' ') - first + 1);
  }
  return rows == 1 ? cp437::to_utf8(found) : "";
}

int row_with(const ScreenBuffer& b, const std::string& text) {
  for (int r = 0; r < b.rows(); ++r)
    if (b.row_utf8(r).find(text) != std::string::npos) return r;
  return -1;
}

bool shows(const ScreenBuffer& b, const std::string& text) { return row_with(b, text) >= 0; }

RunnerRig::RunnerRig(const std::string& set_name, const std::string& start_dir,
                     DosFs::DriveMap extra_drives)
    : f(start_dir, std::move(extra_drives)), set(set_name), start(start_dir) {
  f.platform.set_date(CivilDate{1991, 3, 7});
}

void RunnerRig::build(const MenuSetDescription& spec) {
  std::filesystem::create_directories(set_path());
  build_menu_set(set_path(), spec);
}

int RunnerRig::run(const std::vector<std::string>& words, RunOptions opts) {
  if (!shots_.empty()) {
    // A tick handler runs at every key poll before the keys are read, so a
    // copy taken there shows the screen as the next key finds it.
    rt().keyboard.add_tick_handler([this](uint32_t, uint32_t) -> std::optional<uint32_t> {
      const uint64_t now = platform().now();
      std::optional<uint32_t> next;
      for (auto& [at, copy] : shots_) {
        if (copy) continue;
        if (at <= now)
          copy = rt().display.buffer();
        else if (!next || at - now < *next)
          next = static_cast<uint32_t>(at - now);
      }
      return next;
    });
  }
  return run_program(*f.session, words, opts, contact_lines(nullptr));
}

void RunnerRig::restart() {
  f.restart();
  f.platform.set_date(CivilDate{1991, 3, 7});
  shots_.clear();
}

void RunnerRig::snapshot_at(uint64_t t) { shots_[t]; }

const ScreenBuffer& RunnerRig::shot(uint64_t t) const {
  static const ScreenBuffer blank(25, 80);
  auto it = shots_.find(t);
  if (it == shots_.end() || !it->second) {
    ADD_FAILURE() << "no screen copy taken at tick " << t;
    return blank;
  }
  return *it->second;
}

std::map<std::string, memvar::Record> RunnerRig::settings() const {
  std::map<std::string, memvar::Record> out;
  if (auto bytes = set_file("settings.dat"))
    for (memvar::Record& r : memvar::decode(*bytes).records) out[r.name] = r;
  return out;
}

void RunnerRig::write_settings(const std::vector<memvar::Record>& records) {
  test::write_settings(set_path(), records);
}

std::optional<ItemRecord> RunnerRig::item(double menu, double number) {
  DosFs fs({{'C', f.tmp.path()}}, set_path());
  RuntimeStatus status;
  Tables tables(fs, status);
  tables.set_exclusive(false);
  tables.select(kItemArea);
  tables.use("VRX");
  for (tables.go_top(); !tables.eof(); tables.skip(1)) {
    if (tables.field("MENUNUMBER").number_or_zero() != menu ||
        tables.field("ITEMNUMBER").number_or_zero() != number)
      continue;
    ItemRecord r;
    r.MENUNUMBER = menu;
    r.ITEMNUMBER = number;
    r.NAME = std::string(tables.field("NAME").text_or_empty());
    r.ITEMTYPE = tables.field("ITEMTYPE").number_or_zero();
    r.DOSCOMMAND = std::string(tables.field("DOSCOMMAND").text_or_empty());
    r.PASSWORD = std::string(tables.field("PASSWORD").text_or_empty());
    r.ARGPROMPT = std::string(tables.field("ARGPROMPT").text_or_empty());
    r.LASTARGS = std::string(tables.field("LASTARGS").text_or_empty());
    return r;
  }
  return std::nullopt;
}

std::string RunnerRig::start_path(const std::string& rel) const {
  return rel.empty() ? f.tmp.at(start) : f.tmp.at(start + "/" + rel);
}

std::string RunnerRig::set_path(const std::string& rel) const {
  return start_path(rel.empty() ? set : set + "/" + rel);
}

std::optional<std::string> RunnerRig::start_file(const std::string& name) const {
  if (!f.tmp.exists(start + "/" + name)) return std::nullopt;
  return f.tmp.read(start + "/" + name);
}

std::optional<std::string> RunnerRig::set_file(const std::string& name) const {
  return start_file(set + "/" + name);
}

std::string RunnerRig::row(int r) const { return f.platform.shown_row(r); }
std::string RunnerRig::text(int r, int c, int len) const {
  return f.platform.shown_text(r, c, len);
}
uint8_t RunnerRig::attr(int r, int c) const { return f.platform.shown_attr(r, c); }

}  // namespace qv::test
