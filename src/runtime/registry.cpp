// Procedures found by name.
#include "runtime/registry.h"

namespace qv {

std::string Registry::key(std::string_view name) {
  std::string k;
  for (char c : name.substr(0, 10))
    k.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c);
  return k;
}

std::string Registry::call_name(std::string_view expression) {
  size_t end = expression.find('(');
  std::string_view name = expression.substr(0, end);
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return std::string(name);
}

void Registry::define(std::string_view name, Procedure proc) {
  procs_[key(name)] = std::move(proc);
}

void Registry::remove(std::string_view name) { procs_.erase(key(name)); }

const Procedure* Registry::find(std::string_view name) const {
  auto it = procs_.find(key(name));
  return it == procs_.end() ? nullptr : &it->second;
}

}  // namespace qv
