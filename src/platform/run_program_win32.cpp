// Running a helper program with its output gathered and a time limit, on
// Windows: CreateProcessW with a pipe for its output, and the nameless
// temporary file as a file that is deleted when its last handle closes.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <chrono>

#include "platform/child_wait.h"
#include "platform/host_file.h"
#include "platform/run_program.h"
#include "platform/win32_process.h"
#include "platform/win32_text.h"

namespace qv {
namespace {

// A handle the child inherits: a duplicate of `h`, marked inheritable.
HANDLE inheritable_copy(HANDLE h) {
  HANDLE copy = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), h, ::GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS))
    return nullptr;
  return copy;
}

HANDLE open_nul() {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  const HANDLE h = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                                 OPEN_EXISTING, 0, nullptr);
  return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

}  // namespace

ProgramRun run_program(const std::vector<std::string>& argv, int timeout_ms, size_t max_output,
                       int input_fd) {
  ProgramRun run;
  if (argv.empty()) return run;
  HANDLE in = nullptr;
  if (input_fd >= 0) {
    if (::_lseeki64(input_fd, 0, SEEK_SET) != 0) return run;
    in = inheritable_copy(reinterpret_cast<HANDLE>(::_get_osfhandle(input_fd)));
  } else {
    in = open_nul();
  }
  if (!in) return run;
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!::CreatePipe(&read_end, &write_end, &sa, 0)) {
    ::CloseHandle(in);
    return run;
  }
  ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  win32::ProcessStart start;
  start.program = win32::widen(argv[0]);
  start.command_line = win32::command_line(argv);
  start.std_in = in;
  start.std_out = write_end;
  start.std_err = write_end;
  const auto child = win32::start_process(start);
  ::CloseHandle(in);
  ::CloseHandle(write_end);
  if (!child) {
    ::CloseHandle(read_end);
    return run;
  }
  run.started = true;
  const HANDLE process = static_cast<HANDLE>(*child);
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  char buf[4096];
  for (;;) {
    DWORD waiting = 0;
    // False once every writer has closed the pipe and it is empty.
    if (!::PeekNamedPipe(read_end, nullptr, 0, nullptr, &waiting, nullptr)) break;
    if (waiting > 0) {
      DWORD n = 0;
      if (!::ReadFile(read_end, buf, std::min<DWORD>(waiting, sizeof buf), &n, nullptr) || n == 0)
        break;
      const size_t room = max_output - std::min(max_output, run.output.size());
      run.output.append(buf, std::min<size_t>(room, n));
      continue;
    }
    if (Clock::now() >= deadline) {
      run.timed_out = true;
      ::TerminateProcess(process, 1);
      break;
    }
    // Nothing to read: wait a little for the child to write or end.
    ::WaitForSingleObject(process, 5);
  }
  ::CloseHandle(read_end);
  run.status = shell_status(wait_child(*child), -1);
  return run;
}

namespace {

// A file open for reading and writing that goes away with its last handle.
int nameless_file() {
  wchar_t dir[MAX_PATH + 1];
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, dir);
  if (n == 0 || n > MAX_PATH) return -1;
  wchar_t name[MAX_PATH + 1];
  if (::GetTempFileNameW(dir, L"qv", 0, name) == 0) return -1;
  // GetTempFileNameW made the file to claim the name; it is opened again to
  // be deleted on close, and no other process may open it meanwhile.
  const HANDLE h = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE | DELETE,
                                 FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, TRUNCATE_EXISTING,
                                 FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    ::DeleteFileW(name);
    return -1;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
  if (fd < 0) ::CloseHandle(h);
  return fd;
}

}  // namespace

NamelessTempFile::NamelessTempFile(const std::string& text) {
  const int fd = nameless_file();
  if (fd < 0) return;
  if (!write_all(fd, text)) {
    ::_close(fd);
    return;
  }
  fd_ = fd;
}

NamelessTempFile::~NamelessTempFile() {
  if (fd_ >= 0) ::_close(fd_);
}

}  // namespace qv
