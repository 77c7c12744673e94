// Hot keys and function-key texts.
#include "ui/key_bindings.h"

#include <algorithm>

#include "platform/keys.h"

namespace qv {

// Keeps two tables keyed by key code, a short hot-key list searched from the front and a map of
// texts, and changes or searches them without running or typing anything itself. The pointers the
// lookups return refer into these tables, so a later change to a table can leave them stale.
bool KeyBindings::set_key(int code, std::string_view procedure) {
  auto it = std::find_if(hot_keys_.begin(), hot_keys_.end(),
                         [code](const auto& b) { return b.first == code; });
  if (procedure.empty()) {
    if (it != hot_keys_.end()) hot_keys_.erase(it);
    return true;
  }
  if (it != hot_keys_.end()) {
    it->second = std::string(procedure);
    return true;
  }
  // Tested only after the search, so a full table still accepts replacing or removing a binding.
  if (hot_keys_.size() >= kMaxHotKeys) return false;
  hot_keys_.emplace_back(code, std::string(procedure));
  return true;
}

const std::string* KeyBindings::hot_key(int code) const {
  for (const auto& b : hot_keys_)
    if (b.first == code) return &b.second;
  return nullptr;
}

int KeyBindings::function_key_code(int n) {
  if (n >= 1 && n <= 10) return key::function_key(n);
  // Subtracting restarts each group at 1: n = 25 becomes Ctrl with 5.
  if (n >= 11 && n <= 20) return key::shift_function_key(n - 10);
  if (n >= 21 && n <= 30) return key::ctrl_function_key(n - 20);
  if (n >= 31 && n <= 40) return key::alt_function_key(n - 30);
  return 0;
}

bool KeyBindings::set_function(int n, std::string_view text) {
  const int code = function_key_code(n);
  if (code == 0) return false;
  if (text.empty())
    function_texts_.erase(code);
  else
    function_texts_[code] = std::string(text);
  return true;
}

const std::string* KeyBindings::function_text(int code) const {
  auto it = function_texts_.find(code);
  return it == function_texts_.end() ? nullptr : &it->second;
}

}  // namespace qv
