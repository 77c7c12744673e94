// Values of the runtime: the small accessors that read any kind.
#include "runtime/value.h"

namespace qv {

std::string_view Value::text_or_empty() const {
  if (is_char()) return chr();
  return {};
}

double Value::number_or_zero() const {
  if (is_numeric()) return num().value;
  return 0;
}

const Value* array_element(const ValueArray& a, size_t i) {
  if (i < 1 || i > a.size()) return nullptr;
  return &a[i - 1];
}

}  // namespace qv
