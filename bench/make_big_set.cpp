// Writes a menu set of about N command items for the editor's benchmarks:
//
//   make_big_set N DIR
//
// The command items fill leaf menus of 99; the leaves are opened from
// menus of up to 99 submenu items, grouped again until the top menu holds
// at most 99. Every item has a help line and a one-line command, so the
// memo file is as large as a real set's. The clock is off (settings.dat),
// so the screen goes quiet when it is drawn, as the pty harness needs.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "sets/set_builder.h"
#include "sets/set_reader.h"

namespace {

constexpr int kPerMenu = 99;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_big_set N DIR\n";
    return 2;
  }
  const long n = std::strtol(argv[1], nullptr, 10);
  if (n < 1) {
    std::cerr << "make_big_set: N must be a whole number above 0\n";
    return 2;
  }
  std::filesystem::create_directories(argv[2]);
  qv::MenuSetDescription set;
  int next_menu = 2;
  std::vector<int> level;  // the menus of the level being built
  for (long done = 0; done < n;) {
    const int menu = next_menu++;
    level.push_back(menu);
    set.titles.push_back(qv::menu_title(menu, "Leaf " + std::to_string(menu)));
    for (int i = 1; i <= kPerMenu && done < n; ++i, ++done) {
      const std::string k = std::to_string(done + 1);
      set.items.push_back(qv::command_item(menu, i, "Command item " + k, "echo item " + k,
                                           "Runs the command of item " + k));
    }
  }
  while (level.size() > kPerMenu) {
    std::vector<int> parents;
    for (size_t at = 0; at < level.size(); at += kPerMenu) {
      const int menu = next_menu++;
      parents.push_back(menu);
      set.titles.push_back(qv::menu_title(menu, "Group " + std::to_string(menu)));
      for (size_t i = at; i < level.size() && i < at + kPerMenu; ++i)
        set.items.push_back(qv::submenu_item(menu, static_cast<double>(i - at + 1),
                                             "Menu " + std::to_string(level[i]), level[i]));
    }
    level = std::move(parents);
  }
  set.titles.push_back(qv::menu_title(1, "Main menu"));
  for (size_t i = 0; i < level.size(); ++i)
    set.items.push_back(qv::submenu_item(1, static_cast<double>(i + 1),
                                         "Menu " + std::to_string(level[i]), level[i]));
  qv::MenuSet whole;
  whole.tables = std::move(set);
  whole.settings = qv::default_settings("BIG");
  for (auto& r : *whole.settings)
    if (r.name == "XDISPTIME") r = qv::memvar::logical_record("XDISPTIME", false);
  qv::write_menu_set(argv[2], whole);
  std::cout << whole.tables.items.size() << " items in " << whole.tables.titles.size()
            << " menus\n";
  return 0;
}
