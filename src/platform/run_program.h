// Running a helper program to read what it says: no input, its output and
// errors gathered, a time limit. For tools that ask a system program about
// a text (a shell's syntax check), never for running a user's command.
#pragma once

#include <string>
#include <vector>

namespace qv {

struct ProgramRun {
  bool started = false;    // false: the program could not be started
  bool timed_out = false;  // killed at the time limit
  int status = -1;         // its exit status (128 + signal), -1 when unknown
  std::string output;      // standard output and standard error, interleaved
};

// Runs `argv[0]` (a path, not looked up on PATH) with `argv`, standard
// input from /dev/null, and kills it after `timeout_ms`. Output beyond
// `max_output` bytes is dropped.
ProgramRun run_program(const std::vector<std::string>& argv, int timeout_ms,
                       size_t max_output = 64 * 1024);

// A private file (mode 0600) holding `text` in the temporary directory,
// removed when this goes.
class PrivateTempFile {
 public:
  explicit PrivateTempFile(const std::string& text);
  ~PrivateTempFile();
  PrivateTempFile(const PrivateTempFile&) = delete;
  PrivateTempFile& operator=(const PrivateTempFile&) = delete;
  bool ok() const { return ok_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool ok_ = false;
};

}  // namespace qv
