// The driver on Windows: the runner started with CreateProcessW and the
// report pipe's handle inherited, the hand-off run by the system's command
// interpreter (tools/menu/interpreter.h).
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/host_env.h"
#include "platform/host_paths.h"
#include "platform/user_id.h"
#include "platform/win32_process.h"
#include "platform/win32_text.h"
#include "tools/menu/driver_host.h"
#include "tools/menu/interpreter.h"

namespace qv::driver {
namespace {

bool is_file(const std::string& path) {
  const DWORD a = ::GetFileAttributesW(win32::widen(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string this_programs_dir() {
  std::vector<wchar_t> buf(32768);
  const DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  if (n == 0 || n >= buf.size()) return "";
  std::string self = win32::narrow(std::wstring_view(buf.data(), n));
  const size_t sep = self.find_last_of("\\/");
  return sep == std::string::npos ? "" : self.substr(0, sep);
}

// A program named without a directory, looked up on PATH only: never in
// the current directory, which may be anybody's.
std::string on_path(const std::string& name) {
  const bool has_ext = name.find('.') != std::string::npos;
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "";
  while (!rest.empty()) {
    const size_t semi = rest.find(';');
    const std::string dir = rest.substr(0, semi);
    rest = semi == std::string::npos ? "" : rest.substr(semi + 1);
    if (!host::is_absolute(dir)) continue;
    const std::string candidate = dir + "\\" + name + (has_ext ? "" : ".exe");
    if (is_file(candidate)) return candidate;
  }
  return "";
}

// Ctrl-C and Ctrl-Break reach every program of the console: the runner
// reads Ctrl-C as a key, a command may end on it, and the driver goes on.
// (A handler, unlike ignoring the events outright, is not inherited.)
BOOL WINAPI keep_going(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

}  // namespace

std::string runner_path(bool login) {
  if (const char* v = std::getenv("QUORVANE_VRX"); v && *v && !login) return v;
  if (const std::string dir = this_programs_dir(); !dir.empty() && is_file(dir + "\\vrx.exe"))
    return dir + "\\vrx.exe";
  return "vrx.exe";
}

void leave_interrupts_to_children() { ::SetConsoleCtrlHandler(keep_going, TRUE); }

void complete_environment() {
  if (const char* p = std::getenv("USERPROFILE"); p && *p) return;
  const char* drive = std::getenv("HOMEDRIVE");
  const char* path = std::getenv("HOMEPATH");
  if (drive && path) host::set_variable("USERPROFILE", std::string(drive) + path);
}

std::string login_name() { return user_label(); }

std::optional<int> run_as_tool(std::string_view) { return std::nullopt; }

std::string failure_line(int status) {
  std::string why;
  if (status == 9009) why = " (the command was not found)";
  return "The command ended with status " + std::to_string(status) + why +
         ". Press a key to return to the menus...";
}

std::string defaults_file() { return ""; }
bool may_choose_defaults() { return false; }

timespec start_time() {
  // The system time as file times keep it, from 1601, in 100 ns steps.
  FILETIME ft;
  ::GetSystemTimeAsFileTime(&ft);
  const unsigned long long t =
      (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  const unsigned long long unix = t - 116444736000000000ull;
  timespec since{};
  since.tv_sec = static_cast<time_t>(unix / 10000000ull);
  since.tv_nsec = static_cast<long>((unix % 10000000ull) * 100);
  return since;
}

ChildEnd run_runner(const std::vector<std::string>& argv, const std::string& dir,
                    ReportPipe& report) {
  std::string program = argv[0];
  if (!host::is_absolute(program)) program = on_path(program);
  if (program.empty()) {
    std::fprintf(stderr, "menu: cannot run %s: it is not on PATH\n", argv[0].c_str());
    report.close_child_end();
    return {true, 127};
  }
  win32::ProcessStart start;
  start.program = win32::widen(program);
  start.command_line = win32::command_line(argv);
  start.dir = dir;
  start.env = {{kHandoffFdVariable, report.child_value()}};
  start.inherit = {reinterpret_cast<void*>(report.child_end())};
  const auto child = win32::start_process(start);
  report.close_child_end();
  if (!child) {
    std::fprintf(stderr, "menu: cannot run %s: %s\n", program.c_str(), std::strerror(errno));
    return {true, 127};
  }
  return wait_child(*child);
}

bool ended_abnormally(const ChildEnd& end) {
  // Exception and termination codes (an access violation, Ctrl-C's
  // STATUS_CONTROL_C_EXIT) have both high bits set.
  return end.known && (static_cast<unsigned>(end.status) & 0xC0000000u) == 0xC0000000u;
}

int run_handoff(const Handoff& batch, const DosFs::DriveMap&, const std::string&) {
  const std::string interpreter = interpreter_path(std::getenv("COMSPEC"));
  const int status = run_interpreter(interpreter, batch.dir);
  if (status == -1)
    std::fprintf(stderr, "menu: cannot run %s: %s\n", interpreter.c_str(), std::strerror(errno));
  return status;
}

}  // namespace qv::driver
