// Writes the menu sets the pty harness measures the runner on: DIR/twelve
// (12 items "Item number 1" to "Item number 12", no help texts) and
// DIR/twelvehelp (the same with a help line per item).
#include <filesystem>
#include <iostream>
#include <string>

#include "store/set_builder.h"

namespace {

void write_set(const std::filesystem::path& dir, bool with_help) {
  std::filesystem::create_directories(dir);
  qv::MenuSetDescription set;
  for (int i = 1; i <= 12; ++i) {
    qv::ItemRecord item;
    item.MENUNUMBER = 1;
    item.ITEMNUMBER = i;
    item.NAME = "Item number " + std::to_string(i);
    if (with_help) item.HELPMSG = "Help for item number " + std::to_string(i);
    item.ITEMTYPE = qv::kCommandItem;
    item.DOSCOMMAND = "echo " + std::to_string(i);
    set.items.push_back(item);
  }
  qv::TitleRecord title;
  title.MENUNUMBER = 1;
  title.TITLE = "Main menu";
  title.FMFRAMECLR = 63;
  title.FMTITLECLR = 62;
  title.FMSTDCLR = 63;
  title.FMENHCLR = 224;
  title.FMMFRAMECL = 79;
  title.FMMSTDCLR = 78;
  title.FMMENHCLR = 78;
  set.titles.push_back(title);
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
