// Failures of the runtime: one exception type for everything a service cannot
// do, and the end of the program.
//
// A service that fails throws Failure with the failure's kind, the name of the
// failing operation (MODEL) and its operands. One dispatcher at the top routes
// it to the error handler of its class; nothing else catches it, except the
// printer retry. Ending the program (QUIT) throws ProgramEnd, which unwinds to
// the program's entry point; a termination signal throws Terminated the same
// way.
//
// The procedure a failure arose in comes from the run's procedure stack
// (ProcStack, one per runtime): the services that throw know nothing of the
// run, so the place is taken where the failure is caught (stamp_origin) and
// written into it (arose_in).
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/value.h"

namespace qv {

// The procedure name of a failure that arose before any procedure ran.
inline constexpr const char* kNoProcedure = "<startup>";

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
  // Records the procedure and statement line the failure arose in.
  Failure& arose_in(std::string proc, int line) {
    proc_ = std::move(proc);
    line_ = line;
    return *this;
  }
  // The procedure the failure arose in: name ("<startup>" before any
  // procedure of the runner ran, or when nobody recorded it) and statement
  // line (0 when unknown).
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
  std::string proc_ = kNoProcedure;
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

// The procedures of one run that are running, innermost last, each with the
// statement line it stands at. Each procedure of the runner opens a frame
// (ProcFrame) for as long as it runs.
//
// A failure unwinds the frames before anyone can ask where it arose, so the
// first frame that an exception unwinds is kept as the exception's origin;
// the next frame opened or closed normally forgets it. Whoever catches a
// Failure takes the origin at once (take_origin): the frame the exception
// left, or, when it left none, the innermost frame still running.
class ProcStack {
 public:
  struct Place {
    std::string name;  // kNoProcedure when no frame was open
    int line = 0;
  };

  // Sets the statement line of the innermost frame (none: nothing).
  void line(int n);
  // The innermost frame as it stands now.
  Place current() const;
  // Where the exception just caught arose; forgets it.
  Place take_origin();
  // Writes where the failure just caught arose into it (take_origin).
  void stamp_origin(Failure& f);

 private:
  friend class ProcFrame;
  struct Frame {
    const char* name;
    int line;
  };

  void open(const char* name);
  void close(bool unwinding);
  static Place place_of(const Frame* f);

  std::vector<Frame> frames_;
  std::optional<Frame> origin_;
};

// One running procedure's frame on the run's stack, open for the lifetime
// of this object.
class ProcFrame {
 public:
  ProcFrame(ProcStack& stack, const char* name);
  ~ProcFrame();
  ProcFrame(const ProcFrame&) = delete;
  ProcFrame& operator=(const ProcFrame&) = delete;

  // Sets the statement line this procedure stands at.
  void line(int n) { stack_.line(n); }

 private:
  ProcStack& stack_;
  int exceptions_;  // exceptions in flight when the frame opened
};

}  // namespace qv
