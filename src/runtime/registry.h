// Procedures found by name: list-picker and viewer callbacks, hot-key
// procedures, the idle timer's expression and the error handlers.
//
// Names compare in upper case on their first ten characters, so "choicefunc"
// finds CHOICEFUNC and "undef_error" finds UNDEF_ERRO. A name that finds no
// procedure means "none"; looking one up is never an error.
#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "runtime/value.h"

namespace qv {

using Args = std::span<const Value>;
using Procedure = std::function<Value(Args)>;

class Registry {
 public:
  // The registry key of a name: upper case, at most ten characters.
  static std::string key(std::string_view name);
  // The procedure that a call expression such as "inactivity()" names: the
  // text before the first "(", trimmed of blanks.
  static std::string call_name(std::string_view expression);

  void define(std::string_view name, Procedure proc);
  void remove(std::string_view name);
  const Procedure* find(std::string_view name) const;

 private:
  std::map<std::string, Procedure> procs_;
};

// A procedure defined for as long as the scope lasts (a callback that
// captures the caller's context), removed again however the scope ends.
class ScopedProcedure {
 public:
  ScopedProcedure(Registry& registry, std::string_view name, Procedure proc)
      : registry_(registry), name_(name) {
    registry_.define(name_, std::move(proc));
  }
  ~ScopedProcedure() { registry_.remove(name_); }
  ScopedProcedure(const ScopedProcedure&) = delete;
  ScopedProcedure& operator=(const ScopedProcedure&) = delete;

 private:
  Registry& registry_;
  std::string name_;
};

}  // namespace qv
