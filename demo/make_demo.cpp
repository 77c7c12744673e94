// Writes the bundled demo menu set: make_demo DIR creates DIR/demo.
#include <filesystem>
#include <iostream>

#include "store/set_builder.h"

namespace {

using qv::ItemRecord;
using qv::TitleRecord;

ItemRecord command(double menu, double item, const char* name, const char* help, const char* cmd,
                   const char* prompt = "", const char* last = "", const char* password = "") {
  ItemRecord r;
  r.MENUNUMBER = menu;
  r.ITEMNUMBER = item;
  r.NAME = name;
  r.HELPMSG = help;
  r.ITEMTYPE = qv::kCommandItem;
  r.DOSCOMMAND = cmd;
  r.ARGPROMPT = prompt;
  r.LASTARGS = last;
  r.PASSWORD = password;
  return r;
}

ItemRecord submenu(double menu, double item, const char* name, const char* help, double sub,
                   const char* password = "") {
  ItemRecord r;
  r.MENUNUMBER = menu;
  r.ITEMNUMBER = item;
  r.NAME = name;
  r.HELPMSG = help;
  r.ITEMTYPE = qv::kSubmenuItem;
  r.SUBMENUNUM = sub;
  r.PASSWORD = password;
  return r;
}

ItemRecord text(double menu, double item, const char* name, const char* help, const std::string& body,
                int width, int lines) {
  ItemRecord r;
  r.MENUNUMBER = menu;
  r.ITEMNUMBER = item;
  r.NAME = name;
  r.HELPMSG = help;
  r.ITEMTYPE = qv::kTextItem;
  r.DISPLAYTEX = body;
  r.DTWIDTH = width;
  r.DTLINES = lines;
  return r;
}

TitleRecord title(double menu, const char* text) {
  TitleRecord t;
  t.MENUNUMBER = menu;
  t.TITLE = text;
  t.FMFRAMECLR = 63;
  t.FMTITLECLR = 62;
  t.FMSTDCLR = 63;
  t.FMENHCLR = 224;
  t.FMMFRAMECL = 79;
  t.FMMSTDCLR = 78;
  t.FMMENHCLR = 78;
  return t;
}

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
  if (argc != 2) {
    std::cerr << "usage: make_demo DIR\n";
    return 2;
  }
  const std::filesystem::path dir = std::filesystem::path(argv[1]) / "demo";
  std::filesystem::create_directories(dir);
  qv::MenuSetDescription spec;
  spec.items = {
      command(1, 1, "Calendar", "Shows this month's calendar",
              "cal\r\necho.\r\nread -p \"Press Enter to return to the menus \" x"),
      command(1, 2, "Disk usage", "How much space a directory takes",
              "du -sh %1\r\necho.\r\nread -p \"Press Enter to return to the menus \" x",
              "Directory to measure:", "."),
      submenu(1, 3, "System information", "Processes, users and the machine", 2),
      text(1, 4, "About this menu set", "How to use these menus", kAbout, 38, 9),
      submenu(1, 5, "Administration", "Password protected (the password is demo)", 3,
              "demo      "),
      command(2, 1, "Who is logged in", "The users of this machine",
              "who\r\necho.\r\nread -p \"Press Enter to return to the menus \" x"),
      command(2, 2, "Processes", "A live view of the running processes (q quits)", "top"),
      command(2, 3, "Memory", "Free and used memory",
              "free -h\r\necho.\r\nread -p \"Press Enter to return to the menus \" x"),
      command(2, 4, "Uptime", "How long the machine has been running",
              "uptime\r\necho.\r\nread -p \"Press Enter to return to the menus \" x"),
      command(3, 1, "Edit the message of the day", "Opens the file in an editor",
              "${EDITOR:-vi} motd.txt"),
      command(3, 2, "Show the message of the day", "Prints the file",
              "cat motd.txt\r\necho.\r\nread -p \"Press Enter to return to the menus \" x"),
  };
  spec.titles = {title(1, "Quorvane Demo"), title(2, "System information"),
                 title(3, "Administration")};
  qv::build_menu_set(dir.string(), spec);
  return 0;
}
