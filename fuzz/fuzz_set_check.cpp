// Fuzz target: the set check, the whole-set reader and the dump over the
// files of a damaged set. The input is the set's files one after another,
// each after a line "--FILE NAME--"; whatever the bytes, the check reports
// and the reader fails in the runtime's way, never by a crash or a hang.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "runtime/failure.h"
#include "sets/set_check.h"
#include "sets/set_reader.h"
#include "tools/vrxset/toml_writer.h"

namespace {

const std::string& work_dir() {
  static const std::string dir = [] {
    const std::string d = std::filesystem::temp_directory_path().string() + "/qv-fuzz-set-" +
                          std::to_string(::getpid());
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

// The files of the input: "--FILE vrx.dbf--\n" then its bytes, and so on.
void write_files(std::string_view in) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(work_dir(), ec))
    std::filesystem::remove(e.path(), ec);
  static const std::string_view kMark = "--FILE ";
  size_t at = in.find(kMark);
  while (at != std::string_view::npos) {
    const size_t name_end = in.find("--\n", at + kMark.size());
    if (name_end == std::string_view::npos) return;
    std::string name(in.substr(at + kMark.size(), name_end - at - kMark.size()));
    if (name.empty() || name.find('/') != std::string::npos || name.size() > 20) return;
    const size_t body = name_end + 3;
    const size_t next = in.find(kMark, body);
    const std::string_view bytes =
        in.substr(body, next == std::string_view::npos ? next : next - body);
    std::ofstream(work_dir() + "/" + name, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    at = next;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  write_files(std::string_view(reinterpret_cast<const char*>(data), size));
  qv::CheckOptions opts;
  opts.check_commands = false;
  const auto faults = qv::check_menu_set(work_dir(), opts);
  const int status = qv::check_status(faults);
  if (status < 0 || status > 2) __builtin_trap();
  try {
    const qv::MenuSet set = qv::read_menu_set(work_dir());
    (void)qv::vrxset::dump_toml(set, "FUZZ");
  } catch (const qv::Failure&) {
    // A damaged set is the runtime's failure: what the runner would report.
  }
  return 0;
}
