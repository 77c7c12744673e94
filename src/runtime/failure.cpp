// Failures: texts, the context suffix and the procedure stack.
#include "runtime/failure.h"

#include <algorithm>
#include <array>

namespace qv {
namespace {

// Facilities named in the context suffix, in their order of precedence.
constexpr std::array<std::string_view, 8> kFacilities = {"relation", "filter", "VALID", "index key",
                                                         ".LBL",     ".FRM",   "macro", "LOCATE"};

// Builds the texts of a failure and tracks the running procedures, so that a caught failure can be
// told where it arose. ProcFrame objects push and pop the frames; the first frame closed by
// unwinding is kept in origin_, and stamp_origin copies it into the failure. Contexts are sorted
// by the rank found here, and a facility missing from the table ranks behind the listed ones.
size_t facility_rank(std::string_view f) {
  auto it = std::find(kFacilities.begin(), kFacilities.end(), f);
  return static_cast<size_t>(it - kFacilities.begin());
}

}  // namespace

const char* failure_text(FailureKind kind) {
  switch (kind) {
    case FailureKind::kTypeMismatch: return "type mismatch";
    case FailureKind::kExpressionError: return "expression error";
    case FailureKind::kZeroDivide: return "zero divide";
    case FailureKind::kSubscriptRange: return "subscript range";
    case FailureKind::kUndefinedIdentifier: return "undefined identifier";
    case FailureKind::kMissingExternal: return "missing EXTERNAL";
    case FailureKind::kNotAnArray: return "not an array";
    case FailureKind::kOpenError: return "open error";
    case FailureKind::kRunError: return "RUN error";
    case FailureKind::kDatabaseRequired: return "database required";
    case FailureKind::kLockRequired: return "lock required";
    case FailureKind::kExclusiveRequired: return "exclusive required";
    case FailureKind::kFieldNumericOverflow: return "field numeric overflow";
    case FailureKind::kIndexFileCorrupted: return "index file corrupted";
    case FailureKind::kZeroLengthIndexKey: return "zero length index key";
    case FailureKind::kPrinterNotReady: return "printer not ready";
  }
  // Reached only by a value that is none of the enumerators, since the switch returns for each of
  // them.
  return "error";
}

Failure::Failure(FailureKind kind, std::string model, std::vector<Value> operands)
    : kind_(kind), model_(std::move(model)), operands_(std::move(operands)) {
  // what() returns a pointer into what_ and may not throw, so the text is built ahead, here and
  // after each added context.
  update_what();
}

Failure& Failure::in_context(std::string_view facility) {
  if (std::find(contexts_.begin(), contexts_.end(), facility) == contexts_.end()) {
    contexts_.emplace_back(facility);
    // The order of adding does not show: "macro" first and "index key" second still give " (in
    // index key, macro)". The stable sort keeps facilities of equal rank in the order they were
    // added.
    std::stable_sort(contexts_.begin(), contexts_.end(), [](const auto& a, const auto& b) {
      return facility_rank(a) < facility_rank(b);
    });
  }
  update_what();
  return *this;
}

std::string Failure::info() const {
  std::string out = failure_text(kind_);
  if (!contexts_.empty()) {
    out += " (in ";
    for (size_t i = 0; i < contexts_.size(); ++i) {
      if (i) out += ", ";
      out += contexts_[i];
    }
    out += ")";
  }
  return out;
}

void Failure::update_what() { what_ = info() + (model_.empty() ? "" : " in " + model_); }

void ProcStack::open(const char* name) {
  origin_.reset();
  frames_.push_back(Frame{name, 0});
}

// The first frame an exception unwinds is the one it was thrown in; the
// frames around it that it unwinds next keep that origin.
void ProcStack::close(bool unwinding) {
  if (!unwinding)
    origin_.reset();
  else if (!origin_)
    origin_ = frames_.back();
  frames_.pop_back();
}

void ProcStack::line(int n) {
  if (!frames_.empty()) frames_.back().line = n;
}

ProcStack::Place ProcStack::place_of(const Frame* f) {
  return f ? Place{f->name, f->line} : Place{kNoProcedure, 0};
}

ProcStack::Place ProcStack::current() const {
  return place_of(frames_.empty() ? nullptr : &frames_.back());
}

ProcStack::Place ProcStack::take_origin() {
  // No origin means the exception left no frame, so the procedure that caught it is the place.
  const Place p = origin_ ? place_of(&*origin_) : current();
  origin_.reset();
  return p;
}

// Call this first in the handler: a frame opened or closed normally before it would discard the
// origin.
void ProcStack::stamp_origin(Failure& f) {
  Place p = take_origin();
  f.arose_in(std::move(p.name), p.line);
}

ProcFrame::ProcFrame(ProcStack& stack, const char* name)
    : stack_(stack), exceptions_(std::uncaught_exceptions()) {
  stack_.open(name);
}

// Compares with the count at opening instead of testing for zero, so a frame opened and closed
// during the cleanup of another exception (1 then, 1 now) still counts as a normal close.
ProcFrame::~ProcFrame() { stack_.close(std::uncaught_exceptions() > exceptions_); }

}  // namespace qv
