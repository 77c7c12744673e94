// Failures: texts, the context suffix and the procedure frame stack.
#include "runtime/failure.h"

#include <algorithm>
#include <array>

namespace qv {
namespace {

struct Frame {
  const char* name;
  int line;
};

std::vector<Frame>& frames() {
  static std::vector<Frame> stack;
  return stack;
}

// Facilities named in the context suffix, in their order of precedence.
constexpr std::array<std::string_view, 8> kFacilities = {"relation", "filter", "VALID", "index key",
                                                         ".LBL",     ".FRM",   "macro", "LOCATE"};

size_t facility_rank(std::string_view f) {
  const auto* it = std::find(kFacilities.begin(), kFacilities.end(), f);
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
  return "error";
}

Failure::Failure(FailureKind kind, std::string model, std::vector<Value> operands)
    : kind_(kind),
      model_(std::move(model)),
      operands_(std::move(operands)),
      proc_(ProcFrame::current_name()),
      line_(ProcFrame::current_line()) {
  update_what();
}

Failure& Failure::in_context(std::string_view facility) {
  if (std::find(contexts_.begin(), contexts_.end(), facility) == contexts_.end()) {
    contexts_.emplace_back(facility);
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

ProcFrame::ProcFrame(const char* name) { frames().push_back(Frame{name, 0}); }
ProcFrame::~ProcFrame() { frames().pop_back(); }

void ProcFrame::line(int n) {
  if (!frames().empty()) frames().back().line = n;
}

std::string ProcFrame::current_name() {
  return frames().empty() ? "<startup>" : frames().back().name;
}

int ProcFrame::current_line() { return frames().empty() ? 0 : frames().back().line; }

size_t ProcFrame::depth() { return frames().size(); }

}  // namespace qv
