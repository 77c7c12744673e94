// Fuzz target: the key-expression parser and evaluator. The first line is
// the expression; the rest fills the fields of one record.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/keyexpr.h"
#include "runtime/failure.h"

namespace {

struct Record : qv::KeyRecord {
  // Filled by position: the order must match the indexes that lookup hands out, because field()
  // does no range check.
  std::vector<std::string> fields;
  std::string_view field(size_t i) const override { return fields[i]; }
};

// An empty alias or "A" finds the fields; other aliases and unknown names give nullopt. Each
// KeyField holds index, type, width and decimals, and the widths must agree with the list that
// cuts up the record below.
std::optional<qv::KeyField> lookup(std::string_view alias, std::string_view name) {
  if (!alias.empty() && alias != "A") return std::nullopt;
  if (name == "NAME") return qv::KeyField{0, 'C', 12, 0};
  if (name == "MENUNUMBER") return qv::KeyField{1, 'N', 6, 0};
  if (name == "ITEMNUMBER") return qv::KeyField{2, 'N', 4, 1};
  if (name == "WHEN") return qv::KeyField{3, 'D', 8, 0};
  if (name == "OK") return qv::KeyField{4, 'L', 1, 0};
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t nl = input.find('\n');
  const std::string text = input.substr(0, nl);
  std::string rest = nl == std::string::npos ? "" : input.substr(nl + 1);
  // Pads with blanks or cuts to exactly 31 bytes, so every field gets its full width even when the
  // input has no second line.
  rest.resize(12 + 6 + 4 + 8 + 1, ' ');
  Record r;
  size_t at = 0;
  // The fields start at offsets 0, 12, 18, 22 and 30.
  for (size_t w : {12, 6, 4, 8, 1}) {
    r.fields.push_back(rest.substr(at, w));
    at += w;
  }
  try {
    const qv::KeyExpr e = qv::KeyExpr::compile(text, lookup, "INDEX ON");
    const qv::Value v = e.evaluate(r);
    (void)qv::key_text(v, 10, 1);
  } catch (const qv::Failure&) {
  }
  return 0;
}
