// The driver's command interpreter: the command line on every system, and
// on Windows (under wine) a hand-off batch run through it, choice1.bat
// calling choice2.bat with the typed words as %1..%9.
#include "tools/menu/interpreter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_dir.h"

namespace qv::driver {
namespace {

TEST(Interpreter, ComspecNamesItUnlessItIsNoAbsoluteProgram) {
  struct Case {
    const char* comspec;
    const char* path;
  };
  const Case cases[] = {
      {nullptr, kDefaultInterpreter},
      {"", kDefaultInterpreter},
      {"C:\\Windows\\system32\\cmd.exe", "C:\\Windows\\system32\\cmd.exe"},
      {"D:/tools/TCC.EXE", "D:/tools/TCC.EXE"},
      {"\\\\server\\bin\\cmd.exe", "\\\\server\\bin\\cmd.exe"},
      {"cmd.exe", kDefaultInterpreter},
      {"C:\\x\" /k evil.exe", kDefaultInterpreter},
      {"C:\\x\\cmd.bat", kDefaultInterpreter},
      {"C:\\x\r\n.exe", kDefaultInterpreter},
  };
  for (const Case& c : cases) EXPECT_EQ(interpreter_path(c.comspec), c.path) << c.path;
}

TEST(Interpreter, NoAutoRunAndNoDelayedExpansion) {
  EXPECT_EQ(interpreter_command_line("C:\\Windows\\System32\\cmd.exe"),
            "\"C:\\Windows\\System32\\cmd.exe\" /d /v:off /c choice1.bat");
}

#ifdef _WIN32
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(Interpreter, TheBatchCallsChoice2WithTheTypedWords) {
  test::TempDir dir;
  write_file(dir.at("choice1.bat"), "choice2 D: \"two words\" x!y!\x1a");
  write_file(dir.at("choice2.bat"),
             "@echo off\r\n>>out.txt echo [%1]\r\n>>out.txt echo [%2]\r\n>>out.txt echo "
             "[%3]\r\n>>out.txt echo [%4]\r\nexit /b 4\r\n\x1a");
  const std::string cmd = interpreter_path(std::getenv("COMSPEC"));
  EXPECT_EQ(run_interpreter(cmd, dir.path()), 4);
  // Windows' cmd.exe ends the line at the byte 26; wine's keeps it in the
  // last word. Either way the words are the ones typed.
  std::string out = read_file(dir.at("out.txt"));
  if (const size_t eof = out.find("x!y!\x1a]"); eof != std::string::npos) out.erase(eof + 4, 1);
  EXPECT_EQ(out, "[D:]\r\n[\"two words\"]\r\n[x!y!]\r\n[]\r\n");
}

TEST(Interpreter, AMissingInterpreterIsNoRun) {
  test::TempDir dir;
  EXPECT_EQ(run_interpreter("C:\\no\\such\\cmd.exe", dir.path()), -1);
}
#endif

}  // namespace
}  // namespace qv::driver
