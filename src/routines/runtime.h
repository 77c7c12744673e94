// The runtime: the services the menu logic works through, in one object that
// every procedure receives.
#pragma once

#include "engine/tables.h"
#include "platform/dos_fs.h"
#include "platform/platform.h"
#include "runtime/failure.h"
#include "runtime/registry.h"
#include "runtime/status.h"
#include "ui/display.h"
#include "ui/gets.h"
#include "ui/keyboard.h"

namespace qv {

class Runtime {
 public:
  Runtime(Platform& platform, DosFs& fs);

  // QUIT: closes all tables and indexes and ends the program with status 0.
  [[noreturn]] void quit();

  Platform& platform;
  DosFs& fs;
  Registry registry;
  ProcStack procs;  // the procedures of the runner that are running
  RuntimeStatus status;
  Display display;
  Keyboard keyboard;
  Gets gets;
  Tables tables;
};

}  // namespace qv
