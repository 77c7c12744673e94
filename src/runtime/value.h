// Values of the runtime.
//
// Five kinds and "no value": character (counted bytes, NUL allowed), numeric
// (a double with a display width and a number of decimals), date (a day
// number on the Julian Day Number scale, 0 for an empty date), logical, and
// arrays with elements from 1. A variable that nothing has set holds logical
// false; an array slot that nothing has set holds no value (undefined).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qv {

struct Undefined {
  bool operator==(const Undefined&) const = default;
};

// A number with its display form. Whole numbers that nothing formatted have
// width 10 and no decimals; `width` 0 means "no fixed width".
struct Numeric {
  double value = 0;
  int width = 10;
  int decimals = 0;
  bool operator==(const Numeric&) const = default;
};

struct Date {
  int32_t day = 0;  // Julian Day Number; 0 is the empty date
  bool empty() const { return day == 0; }
  bool operator==(const Date&) const = default;
};

class Value;
using ValueArray = std::vector<Value>;
using ArrayRef = std::shared_ptr<ValueArray>;

class Value {
 public:
  using Storage = std::variant<Undefined, std::string, Numeric, Date, bool, ArrayRef>;

  Value() = default;  // undefined
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(Numeric n) : v_(n) {}
  Value(Date d) : v_(d) {}
  Value(bool b) : v_(b) {}
  Value(ArrayRef a) : v_(std::move(a)) {}
  // A whole number (width 10, no decimals).
  static Value number(double n) { return Value(Numeric{n, 10, 0}); }
  static Value number(double n, int width, int decimals) {
    return Value(Numeric{n, width, decimals});
  }
  static Value array(size_t n) { return Value(std::make_shared<ValueArray>(n)); }

  bool is_undefined() const { return std::holds_alternative<Undefined>(v_); }
  bool is_char() const { return std::holds_alternative<std::string>(v_); }
  bool is_numeric() const { return std::holds_alternative<Numeric>(v_); }
  bool is_date() const { return std::holds_alternative<Date>(v_); }
  bool is_logical() const { return std::holds_alternative<bool>(v_); }
  bool is_array() const { return std::holds_alternative<ArrayRef>(v_); }

  // Accessors; callers test the kind first.
  const std::string& chr() const { return std::get<std::string>(v_); }
  std::string& chr() { return std::get<std::string>(v_); }
  const Numeric& num() const { return std::get<Numeric>(v_); }
  Date date() const { return std::get<Date>(v_); }
  bool logical() const { return std::get<bool>(v_); }
  const ArrayRef& arr() const { return std::get<ArrayRef>(v_); }

  // The character text, or "" for any other kind.
  std::string_view text_or_empty() const;
  // The numeric value, or 0 for any other kind.
  double number_or_zero() const;
  // True only for logical true.
  bool is_true() const { return is_logical() && logical(); }

  bool operator==(const Value&) const = default;

 private:
  Storage v_;
};

// Element `i` (from 1) of an array value, or nullptr when out of range.
const Value* array_element(const ValueArray& a, size_t i);

}  // namespace qv
