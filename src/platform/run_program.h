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
// input from `input_fd` (from its start; /dev/null when -1), and kills it
// after `timeout_ms`. Output beyond `max_output` bytes is dropped.
ProgramRun run_program(const std::vector<std::string>& argv, int timeout_ms,
                       size_t max_output = 64 * 1024, int input_fd = -1);

// A private file (mode 0600) holding `text` in the temporary directory
// under no name: made nameless where the system can, else unlinked the
// moment it is written, so nothing is left behind however this process or
// a program reading it ends. A program reads it as its standard input
// (run_program's `input_fd`), or by the name `/dev/fd/0` there.
class NamelessTempFile {
 public:
  explicit NamelessTempFile(const std::string& text);
  ~NamelessTempFile();
  NamelessTempFile(const NamelessTempFile&) = delete;
  NamelessTempFile& operator=(const NamelessTempFile&) = delete;
  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace qv
