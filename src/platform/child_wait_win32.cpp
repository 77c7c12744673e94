// The child-wait routine on Windows: the process handle's wait and exit code.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/child_wait.h"

namespace qv {

ChildEnd wait_child(ChildId child, bool) {
  const HANDLE process = static_cast<HANDLE>(child);
  if (!process || process == INVALID_HANDLE_VALUE) return {};
  ChildEnd end;
  DWORD code = 0;
  if (::WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 &&
      ::GetExitCodeProcess(process, &code) && code != STILL_ACTIVE) {
    end.known = true;
    end.status = static_cast<int>(code);
  }
  ::CloseHandle(process);
  return end;
}

int shell_status(const ChildEnd& end, int unknown) { return end.known ? end.status : unknown; }

}  // namespace qv
