// Key expressions: tokenizer, recursive-descent parser and evaluator.
#include "engine/keyexpr.h"

#include <algorithm>
#include <cmath>

#include "engine/dbf_table.h"
#include "formats/calendar.h"
#include "formats/dbf.h"
#include "formats/ntx.h"
#include "formats/number_text.h"
#include "platform/ascii.h"
#include "platform/trim.h"
#include "runtime/failure.h"

namespace qv {

// Turns the text of a key expression into a tree of nodes once, then works that tree out against
// the raw bytes of one record after another. Parser descends from expr() to term() to names, calls
// and literals, resolving field names through the lookup so that evaluation needs only field
// indexes. Evaluator walks the tree in two ways: eval() builds a Value at each step, while
// append() adds character text straight to a buffer, and both must agree on the result. key_text()
// then shapes a value to the index's key size. Failures are thrown through key_failure().
enum class Fn { kStr, kUpper, kSubstr, kDtos, kTrim, kLtrim, kNegate };

// The kind decides which members count: literal, field, or fn with args. A kPlus node has exactly
// two args, left then right.
struct KeyExpr::Node {
  enum Kind { kLiteral, kField, kPlus, kCall } kind = kLiteral;
  // Settled while parsing, before any record is seen; append_text() relies on the root's type to
  // choose its path.
  char type = 'C';  // kind of value: C, N, D or L
  Value literal;
  KeyField field;
  Fn fn = Fn::kStr;
  std::vector<std::unique_ptr<Node>> args;
};

namespace {

using Node = KeyExpr::Node;
// Tested in expr(), so it bounds nested parentheses and argument lists. A chain of "+" stays at
// one depth and is bounded by the text length instead.
constexpr size_t kMaxDepth = 32;
// Limits both the source text in compile() and the joined text during evaluation.
constexpr size_t kMaxText = 1024;

// A key that cannot be worked out, reported with its own class: a value of
// the wrong kind is "type mismatch", a field the table lacks "undefined
// identifier" with its name; anything else "expression error".
[[noreturn]] void key_failure(FailureKind kind, std::string_view model, std::vector<Value> operands,
                              std::string detail) {
  throw Failure(kind, std::string(model), std::move(operands))
      .in_context("index key")
      .without_value()
      .detail(std::move(detail));
}

[[noreturn]] void key_error(std::string_view model, std::string detail) {
  key_failure(FailureKind::kExpressionError, model, {}, std::move(detail));
}

// Plain ASCII ranges, independent of the locale; accented letters are not part of names.
bool ident_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool ident_char(char c) { return ident_start(c) || (c >= '0' && c <= '9'); }

// Holds views of the text and model and a reference to the lookup, so all three must outlive it,
// as they do in compile().
class Parser {
 public:
  Parser(std::string_view text, const KeyFieldLookup& lookup, std::string_view model)
      : t_(text), lookup_(lookup), model_(model) {}

  std::unique_ptr<Node> parse() {
    auto e = expr(0);
    skip_blanks();
    // Without this test "A B" would compile as the field A and silently drop the rest.
    if (at_ < t_.size()) fail("unexpected text after the expression");
    return e;
  }

 private:
  [[noreturn]] void fail(const std::string& why) {
    // at_ counts from 0, the reported position from 1.
    key_error(model_, why + " at " + std::to_string(at_ + 1) + " of \"" + std::string(t_) + "\"");
  }
  void skip_blanks() {
    while (at_ < t_.size() && (t_[at_] == ' ' || t_[at_] == '\t')) ++at_;
  }
  // Blanks are skipped even when the character does not match, so a failure reported afterwards
  // points at the next real character.
  bool take(char c) {
    skip_blanks();
    if (at_ < t_.size() && t_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  void expect(char c) {
    if (!take(c)) fail(std::string("expected \"") + c + "\"");
  }

  std::unique_ptr<Node> expr(size_t depth) {
    if (depth > kMaxDepth) fail("expression nested too deeply");
    auto left = term(depth);
    // Each sum becomes the left operand of the next, so a+b+c is grouped as (a+b)+c.
    while (take('+')) {
      auto n = std::make_unique<Node>();
      n->kind = Node::kPlus;
      // The left operand gives the type, which suits a date plus a number. Whether the right one
      // fits is found out only in evaluation.
      n->type = left->type;
      n->args.push_back(std::move(left));
      n->args.push_back(term(depth));
      left = std::move(n);
    }
    return left;
  }

  std::unique_ptr<Node> term(size_t depth) {
    skip_blanks();
    if (at_ >= t_.size()) fail("expression ends too early");
    const char c = t_[at_];
    if (c == '(') {
      ++at_;
      auto e = expr(depth + 1);
      expect(')');
      return e;
    }
    if (c == '"' || c == '\'') return string_literal(c);
    if (c == '-') {
      ++at_;
      auto n = std::make_unique<Node>();
      n->kind = Node::kCall;
      n->fn = Fn::kNegate;
      n->type = 'N';
      // The operand is a single term, so the sign binds tighter than "+": -1+2 is (-1)+2 and gives
      // 1.
      n->args.push_back(term(depth + 1));
      return n;
    }
    if ((c >= '0' && c <= '9') || c == '.') return number_literal();
    if (ident_start(c)) return name(depth);
    fail("unexpected character");
  }

  std::unique_ptr<Node> string_literal(char quote) {
    // There is no escape for the closing quote; a text that holds one kind of quote has to be
    // enclosed in the other.
    const size_t end = t_.find(quote, at_ + 1);
    if (end == std::string_view::npos) fail("text literal not closed");
    auto n = std::make_unique<Node>();
    n->literal = Value(t_.substr(at_ + 1, end - at_ - 1));
    n->type = 'C';
    at_ = end + 1;
    return n;
  }

  std::unique_ptr<Node> number_literal() {
    const size_t start = at_;
    bool point = false;
    // A second point ends the number: 1.2.3 is read as 1.2, and the ".3" left over is then
    // refused.
    while (at_ < t_.size() && ((t_[at_] >= '0' && t_[at_] <= '9') || (t_[at_] == '.' && !point))) {
      if (t_[at_] == '.') point = true;
      ++at_;
    }
    const std::string_view text = t_.substr(start, at_ - start);
    if (text == ".") fail("a point is no number");
    const size_t dot = text.find('.');
    const int decimals =
        dot == std::string_view::npos ? 0 : static_cast<int>(text.size() - dot - 1);
    auto n = std::make_unique<Node>();
    // The width is 10 plus room for the point and decimals, so 2.50 gets width 13 with 2 decimals.
    // str() uses this form when no width is given.
    n->literal = Value(Numeric{parse_number(text), 10 + (decimals ? decimals + 1 : 0), decimals});
    n->type = 'N';
    return n;
  }

  std::string identifier() {
    const size_t start = at_;
    while (at_ < t_.size() && ident_char(t_[at_])) ++at_;
    // Upper case makes names match whatever their spelling, both in the function table and in the
    // lookup.
    return ascii_upper(t_.substr(start, at_ - start));
  }

  std::unique_ptr<Node> name(size_t depth) {
    std::string word = identifier();
    skip_blanks();
    // An opening parenthesis after the name, even behind blanks, makes it a function call, so the
    // lookup is not asked about it.
    if (at_ < t_.size() && t_[at_] == '(') {
      ++at_;
      return call(word, depth);
    }
    std::string alias;
    // With at_ at the very end, substr gives an empty view and does not throw, so a name may close
    // the expression.
    if (t_.substr(at_, 2) == "->") {
      at_ += 2;
      skip_blanks();
      if (at_ >= t_.size() || !ident_start(t_[at_])) fail("a field name must follow \"->\"");
      alias = std::move(word);
      word = identifier();
    }
    auto f = lookup_(alias, word);
    if (!f) {
      const std::string name = (alias.empty() ? "" : alias + "->") + word;
      key_failure(FailureKind::kUndefinedIdentifier, "_1", {Value(name)}, "no field " + name);
    }
    // Refused while compiling, because plain_field_value() has no value for other types.
    if (f->type != 'C' && f->type != 'N' && f->type != 'D' && f->type != 'L')
      fail("field " + word + " cannot be part of a key");
    auto n = std::make_unique<Node>();
    n->kind = Node::kField;
    n->field = *f;
    n->type = f->type;
    return n;
  }

  std::unique_ptr<Node> call(const std::string& fn_name, size_t depth) {
    struct Known {
      const char* name;
      Fn fn;
      size_t min_args, max_args;
    };
    // Names are in upper case to match identifier(). TRIM and RTRIM share one function; the
    // numbers are the least and most arguments.
    static constexpr Known kKnown[] = {
        {"STR", Fn::kStr, 1, 3},     {"UPPER", Fn::kUpper, 1, 1}, {"SUBSTR", Fn::kSubstr, 2, 3},
        {"DTOS", Fn::kDtos, 1, 1},   {"TRIM", Fn::kTrim, 1, 1},   {"RTRIM", Fn::kTrim, 1, 1},
        {"LTRIM", Fn::kLtrim, 1, 1},
    };
    const Known* known = nullptr;
    for (const Known& k : kKnown)
      if (fn_name == k.name) known = &k;
    if (!known) fail("unknown function " + fn_name);
    auto n = std::make_unique<Node>();
    n->kind = Node::kCall;
    n->fn = known->fn;
    n->type = 'C';
    // An empty list such as UPPER() gets past this point and is refused by the count test below.
    if (!take(')')) {
      do {
        n->args.push_back(expr(depth + 1));
      } while (take(','));
      expect(')');
    }
    // Evaluation relies on this test when it indexes args directly, with no check for the first
    // argument.
    if (n->args.size() < known->min_args || n->args.size() > known->max_args)
      fail("wrong number of arguments to " + fn_name);
    return n;
  }

  std::string_view t_;
  const KeyFieldLookup& lookup_;
  std::string_view model_;
  size_t at_ = 0;
};

class Evaluator {
 public:
  Evaluator(const KeyRecord& r, std::string_view model) : r_(r), model_(model) {}

  // Appends the text of a character node without building its value.
  void append(const Node& n, std::string& out) const {
    switch (n.kind) {
      case Node::kLiteral: out += n.literal.chr(); return;
      // Raw field bytes, trailing blanks included, just as eval() would give them for a character
      // field.
      case Node::kField: out += r_.field(n.field.index); return;
      case Node::kPlus:
        append(*n.args[0], out);
        // Only the right side needs the test, since the left one has the type of the whole sum.
        if (n.args[1]->type != 'C') mismatch("\"+\" on values of different kinds");
        append(*n.args[1], out);
        // Measures the whole buffer, including anything the caller had in it beforehand.
        if (out.size() > kMaxText) fail("key text too long");
        return;
      case Node::kCall:
        // str() writes its digits straight into the buffer; the other functions leave the switch
        // and go through eval().
        if (n.fn == Fn::kStr) {
          const StrForm f = str_form(n);
          append_fixed_text(out, f.value, f.width, f.decimals);
          return;
        }
        break;
    }
    const Value v = eval(n);
    out += v.chr();
  }

  Value eval(const Node& n) const {
    switch (n.kind) {
      case Node::kLiteral: return n.literal;
      case Node::kField: return field(n.field);
      case Node::kPlus: return plus(eval(*n.args[0]), eval(*n.args[1]));
      case Node::kCall: return call(n);
    }
    return Value();
  }

 private:
  [[noreturn]] void fail(const std::string& why) const { key_error(model_, why); }
  [[noreturn]] void mismatch(const std::string& why, std::vector<Value> operands = {}) const {
    key_failure(FailureKind::kTypeMismatch, model_, std::move(operands), why);
  }

  Value field(const KeyField& f) const {
    Value v = plain_field_value(f.type, r_.field(f.index), f.width, f.decimals);
    if (v.is_undefined()) fail("field without a value");
    return v;
  }

  Value plus(const Value& a, const Value& b) const {
    // Days added to a date stay within ten million, so the sum stays a day
    // number (a NaN or a huge count is no date at all).
    if (a.is_date() && b.is_numeric() && !(std::fabs(b.num().value) < 1e7))
      fail("date out of range");
    if (a.is_char() && b.is_char()) {
      if (a.chr().size() + b.chr().size() > kMaxText) fail("key text too long");
      return Value(a.chr() + b.chr());
    }
    // The sum keeps the larger width and the larger decimals: widths 6 and 4 with decimals 0 and 1
    // give 6 and 1.
    if (a.is_numeric() && b.is_numeric())
      return Value(Numeric{a.num().value + b.num().value, std::max(a.num().width, b.num().width),
                           std::max(a.num().decimals, b.num().decimals)});
    // The cast drops fractions, so adding 1.9 moves a date by one day. An empty date, or a number
    // with a date on its right, falls through to the mismatch.
    if (a.is_date() && b.is_numeric() && !a.date().empty())
      return Value(Date{a.date().day + static_cast<int32_t>(b.num().value)});
    mismatch("\"+\" on values of different kinds", {a, b});
  }

  // The returned reference points into hold, which the caller must keep alive while it uses the
  // text.
  const std::string& text_arg(const Node& n, size_t i, Value& hold) const {
    hold = eval(*n.args[i]);
    if (!hold.is_char()) mismatch("text expected", {hold});
    return hold.chr();
  }

  double number_arg(const Node& n, size_t i) const {
    const Value v = eval(*n.args[i]);
    if (!v.is_numeric()) mismatch("number expected", {v});
    return v.num().value;
  }

  Value call(const Node& n) const {
    Value hold;
    switch (n.fn) {
      case Fn::kStr: return str(n);
      case Fn::kUpper: return Value(ascii_upper(text_arg(n, 0, hold)));
      case Fn::kTrim: return Value(std::string(trim_right(text_arg(n, 0, hold))));
      case Fn::kLtrim: return Value(std::string(trim_left(text_arg(n, 0, hold))));
      case Fn::kDtos: {
        const Value d = eval(*n.args[0]);
        if (!d.is_date()) mismatch("date expected", {d});
        return Value(date_digits(d.date()));
      }
      case Fn::kSubstr: return substr(n);
      case Fn::kNegate: {
        const Value v = eval(*n.args[0]);
        if (!v.is_numeric()) mismatch("number expected", {v});
        return Value(Numeric{-v.num().value, v.num().width, v.num().decimals});
      }
    }
    return Value();
  }

  struct StrForm {
    double value;
    int width, decimals;
  };
  // Shared by str() and append(), so both ways of evaluating use the same width and decimals.
  StrForm str_form(const Node& n) const {
    const Value v = eval(*n.args[0]);
    if (!v.is_numeric()) mismatch("number expected", {v});
    int width = v.num().width > 0 ? v.num().width : 10;
    int decimals = v.num().decimals;
    if (n.args.size() >= 2) {
      const double w = number_arg(n, 1);
      // An out-of-range width becomes 0, to be refused by the test below; 6.7 is cut to 6.
      width = w < 1 || w > 255 ? 0 : static_cast<int>(w);
      // A width given without decimals means none: str(2.5,6) does not keep the one decimal of
      // 2.5.
      decimals = 0;
    }
    if (n.args.size() == 3) {
      const double d = number_arg(n, 2);
      decimals = d < 0 ? 0 : d > 15 ? 15 : static_cast<int>(d);
    }
    if (width < 1) fail("str() width outside 1 to 255");
    return StrForm{v.num().value, width, decimals};
  }

  Value str(const Node& n) const {
    const StrForm f = str_form(n);
    return Value(fixed_text(f.value, f.width, f.decimals));
  }

  Value substr(const Node& n) const {
    Value hold;
    const std::string& s = text_arg(n, 0, hold);
    const double start_in = number_arg(n, 1);
    const long size = static_cast<long>(s.size());
    // Limited before the cast, because converting a double that does not fit a long is undefined.
    long start = start_in > 1e9 ? size + 1 : start_in < -1e9 ? 1 : static_cast<long>(start_in);
    // Negative starts count from the end: in a text of 5, -2 becomes 4, the last two characters,
    // and -9 stops at 1.
    if (start < 0) start = std::max(1L, size + start + 1);
    if (start == 0) start = 1;
    // Returning here keeps start - 1 inside the text for the substr call below.
    if (start > size) return Value("");
    long count = size - start + 1;
    if (n.args.size() == 3) {
      const double c = number_arg(n, 2);
      // Held between 0 and what is left: from position 4 of 5, asking for 10 gives 2.
      count = c < 0 ? 0 : c > static_cast<double>(count) ? count : static_cast<long>(c);
    }
    return Value(s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count)));
  }

  const KeyRecord& r_;
  std::string_view model_;
};

}  // namespace

KeyExpr::KeyExpr(std::string text, std::unique_ptr<Node> root, std::string model)
    : text_(std::move(text)), root_(std::move(root)), model_(std::move(model)) {}
// The move operations and destructor are defined here because deleting a Node needs its full type,
// which the header only declares.
KeyExpr::KeyExpr(KeyExpr&&) noexcept = default;
KeyExpr& KeyExpr::operator=(KeyExpr&&) noexcept = default;
KeyExpr::~KeyExpr() = default;

KeyExpr KeyExpr::compile(std::string_view text, const KeyFieldLookup& lookup,
                         std::string_view model) {
  if (text.size() > kMaxText) key_error(model, "key expression too long");
  Parser p(text, lookup, model);
  auto root = p.parse();
  return KeyExpr(std::string(text), std::move(root), std::string(model));
}

Value KeyExpr::evaluate(const KeyRecord& record) const {
  return Evaluator(record, model_).eval(*root_);
}

bool KeyExpr::append_text(const KeyRecord& record, std::string& out) const {
  // Returns before out is touched. Once appending has begun, a failure can leave part of the text
  // in the buffer.
  if (root_->type != 'C') return false;
  Evaluator(record, model_).append(*root_, out);
  return true;
}

std::string date_digits(Date d) {
  // The empty date is handled first, so calendar_date is not called for it.
  if (d.empty()) return std::string(8, ' ');
  return dbf::encode_date(calendar_date(d.day));
}

std::string key_text(const Value& v, uint16_t key_size, uint16_t decimals) {
  if (v.is_char()) {
    // Character keys come out exactly key_size bytes long: for size 4, "ABCDE" gives "ABCD" and
    // "AB" gets two blanks.
    std::string k = v.chr().substr(0, key_size);
    k.resize(key_size, ' ');
    return k;
  }
  if (v.is_numeric()) return ntx::numeric_key(v.num().value, key_size, decimals);
  if (v.is_date()) {
    std::string k = date_digits(v.date()).substr(0, key_size);
    k.resize(key_size, ' ');
    return k;
  }
  // Logical values end up here: the parser accepts logical fields, but they have no key form.
  key_error("", "a key is text, a number or a date");
}

}  // namespace qv
