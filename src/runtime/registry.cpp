// Procedures found by name.
#include "runtime/registry.h"

#include "platform/ascii.h"
#include "platform/trim.h"

namespace qv {

// Stores procedures under shortened upper-case keys, so names alike in their first ten characters
// share one entry.
std::string Registry::key(std::string_view name) { return ascii_upper(name.substr(0, 10)); }

std::string Registry::call_name(std::string_view expression) {
  size_t end = expression.find('(');
  return std::string(trim(expression.substr(0, end)));
}

void Registry::define(std::string_view name, Procedure proc) {
  // Replaces an earlier procedure under the same key.
  procs_[key(name)] = std::move(proc);
}

void Registry::remove(std::string_view name) { procs_.erase(key(name)); }

const Procedure* Registry::find(std::string_view name) const {
  auto it = procs_.find(key(name));
  return it == procs_.end() ? nullptr : &it->second;
}

}  // namespace qv
