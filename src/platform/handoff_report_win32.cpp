// The hand-off report's pipe on Windows: an anonymous pipe whose write end
// the runner inherits, named by the handle's value.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "platform/handoff_report.h"

namespace qv {
namespace {

HANDLE as_handle(intptr_t value) { return reinterpret_cast<HANDLE>(value); }

}  // namespace

int report_fd_from(const char* value) {
  if (!value || !*value) return -1;
  char* end = nullptr;
  const long long v = std::strtoll(value, &end, 10);
  if (*end != '\0' || v <= 0 || v > 0x7fffffff) return -1;
  const HANDLE h = as_handle(static_cast<intptr_t>(v));
  // Only a pipe, never the console or a file that a stray value happens to name.
  DWORD flags = 0;
  if (!::GetHandleInformation(h, &flags) || ::GetFileType(h) != FILE_TYPE_PIPE) return -1;
  if (h == ::GetStdHandle(STD_INPUT_HANDLE) || h == ::GetStdHandle(STD_OUTPUT_HANDLE) ||
      h == ::GetStdHandle(STD_ERROR_HANDLE))
    return -1;
  ::SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);
  return static_cast<int>(v);
}

void send_report(int fd, const HandoffReport& r) {
  if (fd < 0) return;
  const std::string text = encode_report(r);
  const HANDLE h = as_handle(fd);
  size_t done = 0;
  while (done < text.size()) {
    DWORD n = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size() - done, 1u << 20));
    if (!::WriteFile(h, text.data() + done, chunk, &n, nullptr) || n == 0) return;
    done += n;
  }
}

ReportPipe::ReportPipe() {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!::CreatePipe(&read_end, &write_end, &sa, 0)) return;
  ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  read_end_ = reinterpret_cast<intptr_t>(read_end);
  child_end_ = reinterpret_cast<intptr_t>(write_end);
}

ReportPipe::~ReportPipe() {
  close_child_end();
  if (read_end_ != -1) ::CloseHandle(as_handle(read_end_));
}

void ReportPipe::close_child_end() {
  if (child_end_ == -1) return;
  ::CloseHandle(as_handle(child_end_));
  child_end_ = -1;
}

std::string ReportPipe::read_all() {
  std::string text;
  if (read_end_ == -1) return text;
  const HANDLE h = as_handle(read_end_);
  char buf[4096];
  for (;;) {
    DWORD waiting = 0;
    if (!::PeekNamedPipe(h, nullptr, 0, nullptr, &waiting, nullptr) || waiting == 0) break;
    DWORD n = 0;
    if (!::ReadFile(h, buf, std::min<DWORD>(waiting, sizeof buf), &n, nullptr) || n == 0) break;
    text.append(buf, n);
  }
  return text;
}

}  // namespace qv
