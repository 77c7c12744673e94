// Running the hand-off batch in the system's command interpreter.
#include "platform/child_wait.h"
#include "platform/win32_process.h"
#include "platform/win32_text.h"
#include "tools/menu/interpreter.h"

namespace qv::driver {

int run_interpreter(const std::string& interpreter, const std::string& batch_dir) {
  win32::ProcessStart start;
  start.program = win32::widen(interpreter);
  start.command_line = win32::widen(interpreter_command_line(interpreter));
  start.dir = batch_dir;
  // The runner's report pipe is the runner's alone.
  start.env = {{"QUORVANE_HANDOFF_FD", std::nullopt}};
  const auto child = win32::start_process(start);
  if (!child) return -1;
  return shell_status(wait_child(*child), -1);
}

}  // namespace qv::driver
