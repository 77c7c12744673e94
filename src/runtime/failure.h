// Failures of the runtime: one exception type for everything a service cannot
// do, and the end of the program.
//
// A service that fails throws Failure with the failure's kind, the name of the
// failing operation (MODEL), its operands and the procedure frame it arose
// in. One dispatcher at the top routes it to the error handler of its class;
// nothing else catches it, except the printer retry. Ending the program
// (QUIT) throws ProgramEnd, which unwinds to the program's entry point; a
// termination signal throws Terminated the same way.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/value.h"

namespace qv {

enum class FailureKind {
  kTypeMismatch,
  kExpressionError,
  kZeroDivide,
  kSubscriptRange,
  kUndefinedIdentifier,
  kMissingExternal,
  kNotAnArray,
  kOpenError,
  kRunError,
  kDatabaseRequired,
  kLockRequired,
  kExclusiveRequired,
  kFieldNumericOverflow,
  kIndexFileCorrupted,
  kZeroLengthIndexKey,
  kPrinterNotReady,
};

// The description of a failure kind, as INFO begins: "open error", ...
const char* failure_text(FailureKind kind);

class Failure : public std::exception {
 public:
  explicit Failure(FailureKind kind, std::string model = {}, std::vector<Value> operands = {});

  // Adds a facility on whose behalf an expression was evaluated ("index key",
  // "macro", ...); INFO then ends in " (in index key)".
  Failure& in_context(std::string_view facility);
  // Marks a type mismatch or expression error as arising in an operation
  // that yields no value (it then goes to MISC_ERROR, not EXPR_ERROR).
  Failure& without_value() {
    yields_value_ = false;
    return *this;
  }
  // Adds a detail for logs and developers (never shown on the error screen).
  Failure& detail(std::string text) {
    detail_ = std::move(text);
    return *this;
  }

  FailureKind kind() const { return kind_; }
  // The INFO text: the description and the context suffix.
  std::string info() const;
  const std::string& model() const { return model_; }
  const std::vector<Value>& operands() const { return operands_; }
  bool yields_value() const { return yields_value_; }
  // The procedure frame the failure arose in: name ("<startup>" before any
  // procedure of the runner ran) and statement line (0 when unknown).
  const std::string& proc() const { return proc_; }
  int line() const { return line_; }
  const std::string& detail_text() const { return detail_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  void update_what();

  FailureKind kind_;
  std::string model_;
  std::vector<Value> operands_;
  std::vector<std::string> contexts_;
  bool yields_value_ = true;
  std::string proc_;
  int line_ = 0;
  std::string detail_;
  std::string what_;
};

// Thrown by QUIT: the program ends with `status` once the stack has unwound.
struct ProgramEnd {
  int status = 0;
};

// Thrown by the key poll when the platform reports a termination signal
// (SIGHUP, SIGINT, SIGTERM). Like ProgramEnd it is no failure of a service:
// nothing but the program's entry point catches it; the entry point switches
// the mouse translator off, lets the platform put the terminal back and ends
// the program.
struct Terminated {
  int signal = 0;
};

// The running procedure's name and statement line, kept light: each
// procedure of the runner opens a frame; a Failure records the innermost.
class ProcFrame {
 public:
  explicit ProcFrame(const char* name);
  ~ProcFrame();
  ProcFrame(const ProcFrame&) = delete;
  ProcFrame& operator=(const ProcFrame&) = delete;

  // Sets the statement line of the innermost frame.
  static void line(int n);
  // The innermost frame's name ("<startup>" when none) and line.
  static std::string current_name();
  static int current_line();
  // Frames below `depth` are dropped (used when unwinding to a handler).
  static size_t depth();
};

}  // namespace qv
