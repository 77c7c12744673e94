// Starting and waiting for programs on Windows (run under wine): the
// command line the C runtime splits back into the same words, the child's
// environment, its exit code, the helper runner and its nameless input
// file, the audit file, and the prologue's console check.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// (shellapi.h needs windows.h first)
#include <gtest/gtest.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/audit_log.h"
#include "platform/child_wait.h"
#include "platform/prologue.h"
#include "platform/run_program.h"
#include "platform/win32_process.h"
#include "platform/win32_text.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

std::string cmd_exe() {
  const char* comspec = std::getenv("COMSPEC");
  return comspec && *comspec ? comspec : "C:\\windows\\system32\\cmd.exe";
}

std::vector<std::string> split_back(const std::wstring& line) {
  int n = 0;
  wchar_t** words = ::CommandLineToArgvW(line.c_str(), &n);
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(win32::narrow(words[i]));
  ::LocalFree(words);
  return out;
}

TEST(Win32CommandLine, TheRuntimeSplitsItBackIntoTheSameWords) {
  const std::vector<std::vector<std::string>> cases = {
      {"C:\\bin\\vrx.exe"},
      {"C:\\Program Files\\q\\vrx.exe", "sales", "x"},
      {"p", ""},
      {"p", "a b", "\tc"},
      {"p", "say \"hi\"", "\""},
      {"p", "C:\\dir\\", "C:\\dir with blank\\"},
      {"p", "a\\\\\"b", "\\\\"},
      {"p", "%1", "a&b", "a|b", "^"},
  };
  for (const auto& argv : cases) EXPECT_EQ(split_back(win32::command_line(argv)), argv);
}

TEST(Win32Process, TheChildsExitCodeIsItsStatus) {
  win32::ProcessStart start;
  start.program = win32::widen(cmd_exe());
  start.command_line = L"cmd.exe /d /c exit 7";
  const auto child = start_process(start);
  ASSERT_TRUE(child);
  const ChildEnd end = wait_child(*child);
  EXPECT_TRUE(end.known);
  EXPECT_EQ(shell_status(end, -1), 7);
}

TEST(Win32Process, AProgramThatIsNotThereDoesNotStart) {
  win32::ProcessStart start;
  start.program = L"C:\\no\\such\\program.exe";
  start.command_line = L"program.exe";
  EXPECT_FALSE(start_process(start));
  EXPECT_EQ(shell_status(ChildEnd{}, 99), 99);
}

TEST(Win32Process, TheEnvironmentBlockSetsAndRemovesVariables) {
  ::SetEnvironmentVariableW(L"QV_GONE", L"old");
  ::SetEnvironmentVariableW(L"QV_SET", L"old");
  const std::wstring block =
      win32::environment_block({{"QV_SET", "new"}, {"qv_gone", std::nullopt}});
  std::vector<std::wstring> entries;
  for (const wchar_t* p = block.c_str(); *p; p += std::wcslen(p) + 1) entries.emplace_back(p);
  EXPECT_EQ(std::count(entries.begin(), entries.end(), L"QV_SET=new"), 1);
  for (const auto& e : entries) {
    EXPECT_NE(e, L"QV_SET=old");
    EXPECT_NE(e.rfind(L"QV_GONE=", 0), 0u) << win32::narrow(e);
  }
  EXPECT_EQ(block.substr(block.size() - 2), std::wstring(2, L'\0'));
}

TEST(Win32Process, TheChildStartsInTheDirectoryAndWithTheVariablesGiven) {
  test::TempDir dir;
  win32::ProcessStart start;
  start.program = win32::widen(cmd_exe());
  start.command_line = L"cmd.exe /d /c echo [%QV_WORD%]>out.txt";
  start.dir = dir.path();
  start.env = {{"QV_WORD", "here"}};
  const auto child = start_process(start);
  ASSERT_TRUE(child);
  wait_child(*child);
  std::ifstream in(dir.path() + "\\out.txt");
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line.substr(0, 6), "[here]");
}

TEST(Win32RunProgram, OutputAndStatusAreGathered) {
  const ProgramRun run =
      run_program({cmd_exe(), "/d", "/c", "echo out& echo err 1>&2& exit 3"}, 20000);
  EXPECT_TRUE(run.started);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 3);
  EXPECT_NE(run.output.find("out"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("err"), std::string::npos) << run.output;
  EXPECT_FALSE(run_program({"C:\\no\\such.exe"}, 1000).started);
}

int temp_files_named_qv() {
  wchar_t dir[MAX_PATH + 1];
  ::GetTempPathW(MAX_PATH + 1, dir);
  WIN32_FIND_DATAW found;
  const HANDLE h = ::FindFirstFileW((std::wstring(dir) + L"qv*.tmp").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return 0;
  int n = 0;
  do ++n;
  while (::FindNextFileW(h, &found));
  ::FindClose(h);
  return n;
}

TEST(Win32RunProgram, TheNamelessFileIsTheChildsInputAndLeavesNothingBehind) {
  const int before = temp_files_named_qv();
  {
    NamelessTempFile script("line one\r\nline two\r\n");
    ASSERT_TRUE(script.ok());
    const ProgramRun run = run_program({cmd_exe(), "/d", "/c", "more"}, 20000, 4096, script.fd());
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("line two"), std::string::npos) << run.output;
  }
  EXPECT_EQ(temp_files_named_qv(), before);
}

TEST(Win32Audit, LinesAreAppendedToTheUsersAuditFileOneEach) {
  test::TempDir dir;
  ASSERT_TRUE(::SetEnvironmentVariableA("LOCALAPPDATA", dir.path().c_str()));
  _putenv_s("LOCALAPPDATA", dir.path().c_str());
  EXPECT_EQ(audit_file_path(), dir.path() + "\\Quorvane\\audit.log");
  EXPECT_TRUE(audit_reachable());
  audit_log("menu", "ran choice1.bat\nforged line");
  audit_log("vrx", "second");
  std::ifstream in(audit_file_path(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 2u) << text.str();
  EXPECT_NE(lines[0].find(" menu["), std::string::npos);
  EXPECT_NE(lines[0].find("]: ran choice1.bat?forged line\r"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("]: second\r"), std::string::npos);
  EXPECT_NE(audit_user().find("(S-1-"), std::string::npos) << audit_user();
  ASSERT_TRUE(::SetEnvironmentVariableA("LOCALAPPDATA", nullptr));
  _putenv_s("LOCALAPPDATA", "");
  EXPECT_FALSE(audit_reachable());
  EXPECT_EQ(audit_unreachable_reason(), "LOCALAPPDATA is not set, so there is no audit file");
}

TEST(Win32Prologue, TheStartDirectoryIsEnteredAndNamed) {
  test::TempDir dir;
  wchar_t was[MAX_PATH + 1];
  ::GetCurrentDirectoryW(MAX_PATH + 1, was);
  const auto entered = prologue::enter_start_directory("vrx", dir.path(), "set QUORVANE_SETS");
  ASSERT_TRUE(entered);
  std::string native = dir.path();
  std::replace(native.begin(), native.end(), '/', '\\');
  EXPECT_EQ(*entered, native);
  EXPECT_FALSE(prologue::enter_start_directory("vrx", dir.path() + "\\none", "x"));
  ::SetCurrentDirectoryW(was);
}

}  // namespace
}  // namespace qv
