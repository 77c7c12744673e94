// Writes the small menu set the stress harnesses run on: make_stress_set
// DIR creates DIR/stress. The top menu holds a command with an argument
// prompt that prints each argument on a line of its own (and remembers the
// last ones), a text item for the viewer, a submenu and a plain command.
#include <filesystem>
#include <iostream>
#include <string>

#include "sets/set_builder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_stress_set DIR\n";
    return 2;
  }
  const std::filesystem::path dir = std::filesystem::path(argv[1]) / "stress";
  std::filesystem::create_directories(dir);
  qv::MenuSetDescription set;
  qv::ItemRecord show =
      qv::command_item(1, 1, "Show arguments", "printf '[%s]\\n' %1 %2 %3 %4 %5 %6 %7 %8 %9",
                       "Prints each argument on a line");
  show.ARGPROMPT = "Arguments:";
  show.LASTARGS = "old args";
  // The same words through a script: "$1" .. "$9", never the shell's syntax.
  qv::ItemRecord script =
      qv::command_item(1, 5, "Script arguments",
                       "#!/bin/sh\r\nfor a in \"$@\"; do\r\n  printf '[%s]\\n' \"$a\"\r\ndone\r\n",
                       "Prints each argument of a script on a line");
  script.ARGPROMPT = "Arguments:";
  script.LASTARGS = "old args";
  std::string about;
  for (int i = 1; i <= 40; ++i) about += "Line " + std::to_string(i) + " of the text\r\n";
  set.items = {
      show,
      qv::text_item(1, 2, "About", about, 30, 10, "A text to scroll"),
      qv::submenu_item(1, 3, "More", 2, "A submenu"),
      qv::command_item(1, 4, "Echo", "echo plain", "A plain command"),
      script,
      qv::command_item(2, 1, "Inner", "echo inner", "A command in the submenu"),
  };
  set.titles = {qv::menu_title(1, "Stress menu"), qv::menu_title(2, "More")};
  qv::build_menu_set(dir.string(), set);
  return 0;
}
