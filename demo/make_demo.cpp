// Writes the bundled demo menu set: make_demo DIR creates DIR/demo.
#include <filesystem>
#include <iostream>

#include "store/set_builder.h"

namespace {

using qv::command_item;
using qv::ItemRecord;
using qv::menu_title;
using qv::submenu_item;
using qv::text_item;

// A command with an argument prompt (and the arguments offered first).
ItemRecord with_prompt(ItemRecord item, const char* prompt, const char* last) {
  // The item is a by-value copy, so the result of a factory such as command_item can be wrapped
  // directly inside the item list in main. Only the prompt and the first offered arguments change;
  // menu, position and command stay as built.
  item.ARGPROMPT = prompt;
  item.LASTARGS = last;
  return item;
}

// An item behind a password (ten characters, blank-padded).
ItemRecord with_password(ItemRecord item, const char* password) {
  // Nothing here pads or checks the length: the caller passes all ten characters, as main does
  // with four letters and six blanks.
  item.PASSWORD = password;
  return item;
}

// What the commands end with, so that their output stays until read.
const std::string kPause = "\r\necho.\r\nread -p \"Press Enter to return to the menus \" x";

// The text has nine lines, the longest 37 characters. The text_item call in main gives its size as
// 38 and 9, so recheck both numbers when lines are added or lengthened.
const char* kAbout =
    "This is the Quorvane demo menu set.\r\n"
    "\r\n"
    "Move with the arrow keys, or type the\r\n"
    "first letter of an item. Enter picks\r\n"
    "the highlighted item; Esc goes back\r\n"
    "one menu, and leaves at the top menu.\r\n"
    "\r\n"
    "The Administration menu asks for a\r\n"
    "password: it is  demo  in lower case.";

}  // namespace

int main(int argc, char** argv) {
  // Exactly one argument is accepted; otherwise the program ends with status 2 before anything is
  // created.
  if (argc != 2) {
    std::cerr << "usage: make_demo DIR\n";
    return 2;
  }
  const std::filesystem::path dir = std::filesystem::path(argv[1]) / "demo";
  // Missing parents are made too, and a directory that already exists is no error.
  std::filesystem::create_directories(dir);
  qv::MenuSetDescription set;
  // The first two numbers are the menu and the place in it. A submenu_item also names the menu it
  // opens, so 2 and 3 here need items and a title under the same number. The %1 in the disk
  // command takes the prompted argument, with "." offered first. Commands without kPause, such as
  // top, hold the screen themselves until the user quits.
  set.items = {
      command_item(1, 1, "Calendar", "cal" + kPause, "Shows this month's calendar"),
      with_prompt(command_item(1, 2, "Disk usage", "du -sh %1" + kPause,
                               "How much space a directory takes"),
                  "Directory to measure:", "."),
      submenu_item(1, 3, "System information", 2, "Processes, users and the machine"),
      text_item(1, 4, "About this menu set", kAbout, 38, 9, "How to use these menus"),
      with_password(submenu_item(1, 5, "Administration", 3,
                                 "Password protected (the password is demo)"),
                    "demo      "),
      command_item(2, 1, "Who is logged in", "who" + kPause, "The users of this machine"),
      command_item(2, 2, "Processes", "top", "A live view of the running processes (q quits)"),
      command_item(2, 3, "Memory", "free -h" + kPause, "Free and used memory"),
      command_item(2, 4, "Uptime", "uptime" + kPause, "How long the machine has been running"),
      command_item(3, 1, "Edit the message of the day", "${EDITOR:-vi} motd.txt",
                   "Opens the file in an editor"),
      command_item(3, 2, "Show the message of the day", "cat motd.txt" + kPause,
                   "Prints the file"),
  };
  // One title for each menu number used in the items, 1 to 3.
  set.titles = {menu_title(1, "Quorvane Demo"), menu_title(2, "System information"),
                 menu_title(3, "Administration")};
  qv::build_menu_set(dir.string(), set);
  return 0;
}
