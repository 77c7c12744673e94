// Hot keys and function-key texts: what a keyboard wait does with a key
// before it delivers it.
//
// A hot key maps a key code to the name of a procedure, looked up in the
// registry only when the key is pressed (so a binding to a name that no
// procedure has yet is accepted). A function-key text is typed into the
// keyboard, ahead of everything waiting, when its key is read.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

class KeyBindings {
 public:
  static constexpr size_t kMaxHotKeys = 33;

  // SET KEY code TO procedure; an empty name removes the binding. Returns
  // false (and changes nothing) when a new binding finds the table full.
  bool set_key(int code, std::string_view procedure);
  // The procedure name bound to `code`, or nullptr.
  const std::string* hot_key(int code) const;
  size_t hot_key_count() const { return hot_keys_.size(); }

  // SET FUNCTION n TO text, n from 1: 1-10 are F1-F10, 11-20 Shift-F1..F10,
  // 21-30 Ctrl-F1..F10, 31-40 Alt-F1..F10. An empty text removes it.
  // Returns false for a number outside 1-40.
  bool set_function(int n, std::string_view text);
  // The text typed by the key `code`, or nullptr.
  const std::string* function_text(int code) const;
  // The key code of function key number n (1-40), or 0.
  static int function_key_code(int n);

 private:
  std::vector<std::pair<int, std::string>> hot_keys_;
  std::map<int, std::string> function_texts_;
};

}  // namespace qv
