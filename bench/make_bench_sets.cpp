// Writes the menu sets the pty harness measures the runner on: DIR/twelve
// (12 items "Item number 1" to "Item number 12", no help texts) and
// DIR/twelvehelp (the same with a help line per item).
#include <filesystem>
#include <iostream>
#include <string>

#include "sets/set_builder.h"

namespace {

void write_set(const std::filesystem::path& dir, bool with_help) {
  std::filesystem::create_directories(dir);
  qv::MenuSetDescription set;
  for (int i = 1; i <= 12; ++i) {
    const std::string n = std::to_string(i);
    set.items.push_back(qv::command_item(1, i, "Item number " + n, "echo " + n,
                                         with_help ? "Help for item number " + n : ""));
  }
  set.titles.push_back(qv::menu_title(1, "Main menu"));
  qv::build_menu_set(dir.string(), set);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_bench_sets DIR\n";
    return 2;
  }
  write_set(std::filesystem::path(argv[1]) / "twelve", false);
  write_set(std::filesystem::path(argv[1]) / "twelvehelp", true);
  return 0;
}
