// Publishes the SALES set of the team test: `team_set SETS_DIR VERSION`
// builds version 1 or 2 beside the live set and swaps it in whole, as an
// administrator publishes while users are at their menus.
//
//   menu 1 "Main"         1 Sales (submenu 2)   2 Calendar
//   menu 2 "Sales" or "Sales v2"
//                         1 Hello               2 Greeting: "Name", echo hi %1
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/failure.h"
#include "store/publish.h"
#include "store/set_builder.h"

namespace {

qv::MenuSetDescription sales(int version) {
  qv::MenuSetDescription spec;
  qv::ItemRecord greet = qv::command_item(2, 2, "Greeting", "echo hi %1");
  greet.ARGPROMPT = "Name";
  spec.items = {qv::submenu_item(1, 1, "Sales", 2), qv::command_item(1, 2, "Calendar", "cal"),
                qv::command_item(2, 1, "Hello", "echo hello"), greet};
  spec.titles = {qv::menu_title(1, "Main"), qv::menu_title(2, version == 1 ? "Sales" : "Sales v2")};
  return spec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: team_set SETS_DIR VERSION\n");
    return 2;
  }
  const std::string set_dir = std::string(argv[1]) + "/sales";
  const int version = std::atoi(argv[2]);
  try {
    const qv::PublishLock lock = qv::PublishLock::acquire(set_dir);
    qv::publish_set(lock, set_dir, version == 1 ? qv::PublishMode::kNewOnly : qv::PublishMode::kReplace,
                    [&](const std::string& dir) { qv::build_menu_set(dir, sales(version)); });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "team_set: %s\n", e.what());
    return 1;
  }
  return 0;
}
