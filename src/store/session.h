// What every procedure of the menu logic works with: the runtime, the public
// variables, and the two services that run from the key poll — the
// on-screen clock and the mouse translator.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "input/mouse.h"
#include "routines/clock.h"
#include "routines/runtime.h"
#include "sets/publics.h"
#include "store/user_state.h"

namespace qv {

// Where this run's files go, as the program was started with them.
struct Placement {
  std::string batch_dir;      // QUORVANE_BATCHDIR: every hand-off goes here ("" unset)
  std::string default_batch;  // outside LAN batch mode ("" the parent of the set directory)
  std::string state_dir;      // the user's state files ("" keeps none)
  int report_fd = -1;         // the driver's hand-off report pipe (-1 none)
};

// What the error handlers keep for a run: the contact lines of the
// fatal-error screen (set by ERRORSYS) and whether a handler is running (the
// runtime's error state, in which a further failure reaches no handler).
struct ErrorHandling {
  std::vector<std::string> contact;
  bool in_handler = false;
};

class Session {
 public:
  // Registers the clock's tick handler with the keyboard; the mouse
  // translator registers its event handler itself.
  Session(Runtime& rt, Publics& pub);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // CLOCK12(row, column, attribute): the clock's first tick is due at once,
  // so the time is on the screen with the rest of the frame.
  void start_clock(int row, int col, uint8_t attr);

  Runtime& rt;
  Publics& pub;
  Clock clock;
  MouseTranslator mouse;
  Placement place;
  ErrorHandling errors;
  std::string set_host_dir;  // the set directory on the host, once entered
  // The version of the set whose tables this run opened.
  std::optional<std::pair<uint64_t, uint64_t>> set_dir_opened;
  // The user's own state file in network-run mode (none otherwise).
  std::optional<UserState> user_state;
  // The hand-off file that could not be written and why, when an earlier
  // run's choice1.bat stays in its place ("" otherwise).
  std::string handoff_failure;

 private:
  int clock_hook_ = 0;
};

// Caller modes of the procedures shared with the menu editor.
enum FromEditor { kRunMode = 0, kEditMode = 1, kRedrawOnlyMode = 2 };

}  // namespace qv
