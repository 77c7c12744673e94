// Key expressions: what they evaluate to, and what they refuse.
#include "engine/keyexpr.h"

#include <gtest/gtest.h>

#include <map>

#include "runtime/failure.h"

namespace qv {
namespace {

// Fields of a small item record: MENUNUMBER N 6, ITEMNUMBER N 4 1,
// NAME C 8, WHEN D 8, MEMO M.
struct Fields : KeyRecord {
  // Ordered by the field index that lookup returns, each entry exactly as wide as its KeyField
  // says; a change to one has to be made in both.
  std::vector<std::string> bytes{"    12", " 3.0", "Abc de  ", "20261220", "         1"};
  std::string_view field(size_t i) const override { return bytes[i]; }
};

// Resolves a name without an alias or with A or VRX, so b->name comes back empty and has to
// surface as an undefined identifier. The map holds upper-case names only, while most expressions
// are written in lower case, so the lookup works only if compile folds the case first.
std::optional<KeyField> lookup(std::string_view alias, std::string_view name) {
  if (!alias.empty() && alias != "A" && alias != "VRX") return std::nullopt;
  static const std::map<std::string, KeyField> known = {{"MENUNUMBER", {0, 'N', 6, 0}},
                                                        {"ITEMNUMBER", {1, 'N', 4, 1}},
                                                        {"NAME", {2, 'C', 8, 0}},
                                                        {"WHEN", {3, 'D', 8, 0}},
                                                        {"MEMO", {4, 'M', 10, 0}}};
  auto it = known.find(std::string(name));
  if (it == known.end()) return std::nullopt;
  return it->second;
}

// Compiles and evaluates in one call, so a test sees a Failure alike whether the text was refused
// or the value could not be worked out.
Value eval(std::string_view text) {
  return KeyExpr::compile(text, lookup, "INDEX ON").evaluate(Fields{});
}

TEST(KeyExpr, EvaluatesTheKeysOfMenuIndexesAndMore) {
  struct Case {
    const char* expr;
    const char* text;
  };
  // Edge cases among the rows: 12 does not fit in one column, so str gives an asterisk; without a
  // width str uses the field's own, 4 with 1 decimal; a substr start of 0 acts as 1, and -4 counts
  // from the end of the eight characters "Abc de  ", which lands on 'd'.
  const Case cases[] = {
      {"str(menunumber,6)+str(itemnumber,4,1)", "    12 3.0"},
      {"STR(MENUNUMBER,6)", "    12"},
      {"str(a->menunumber, 3)", " 12"},
      {"str( vrx->menunumber , 8 , 2 )", "   12.00"},
      {"str(menunumber,1)", "*"},
      {"str(itemnumber)", " 3.0"},
      {"upper(name)", "ABC DE  "},
      {"trim(name)+'|'", "Abc de|"},
      {"rtrim(name)", "Abc de"},
      {"ltrim(\"  x \")", "x "},
      {"substr(name,2,3)", "bc "},
      {"substr(name,5)", "de  "},
      {"substr(name,0,2)", "Ab"},
      {"substr(name,-4,2)", "de"},
      {"substr(name,50)", ""},
      {"dtos(when)", "20261220"},
      {"(name)", "Abc de  "},
      {"'lit' + \"eral\"", "literal"},
      {"str(12.345, 6, 2)", " 12.35"},
  };
  for (const Case& c : cases) {
    // Declared outside the try so the checks below can use it; a row that throws is reported and
    // skipped, and the remaining rows still run.
    Value v;
    try {
      v = eval(c.expr);
    } catch (const Failure& f) {
      ADD_FAILURE() << c.expr << ": " << f.detail_text();
      continue;
    }
    ASSERT_TRUE(v.is_char()) << c.expr;
    EXPECT_EQ(v.chr(), c.text) << c.expr;
    // The bulk build's path gives the same text.
    std::string appended;
    // The expression is compiled afresh and appended to an empty string, so the text compared
    // comes from append_text alone.
    EXPECT_TRUE(KeyExpr::compile(c.expr, lookup, "INDEX ON").append_text(Fields{}, appended));
    EXPECT_EQ(appended, c.text) << c.expr;
  }
}

// Without str or dtos the result stays a number (12 + 1 = 13) or a date; it is not turned into
// text on the way.
TEST(KeyExpr, NumbersAndDatesKeepTheirKind) {
  const Value n = eval("menunumber + 1");
  ASSERT_TRUE(n.is_numeric());
  EXPECT_EQ(n.num().value, 13);
  EXPECT_TRUE(eval("when").is_date());
}

// A key that cannot be worked out fails with its own class: a value of the
// wrong kind is a type mismatch, a field the table lacks an undefined
// identifier (named as written), anything else an expression error.
TEST(KeyExpr, FailuresOfAKeyHaveTheirOwnClassInIndexKey) {
  // Forty opening parentheses and nothing else: nesting that is both deep and unclosed still has
  // to end in an ordinary expression error.
  const std::string deep(40, '(');
  struct Case {
    std::string text;
    FailureKind kind;
    std::string info;
  };
  const std::string expr = "expression error (in index key)";
  const std::string type = "type mismatch (in index key)";
  const std::string undef = "undefined identifier (in index key)";
  const Case cases[] = {
      {"", FailureKind::kExpressionError, expr},
      {"memo", FailureKind::kExpressionError, expr},
      {"str(menunumber,0)", FailureKind::kExpressionError, expr},
      {"val(name)", FailureKind::kExpressionError, expr},
      {"str(menunumber", FailureKind::kExpressionError, expr},
      {"name)", FailureKind::kExpressionError, expr},
      {"'open", FailureKind::kExpressionError, expr},
      {"name - name", FailureKind::kExpressionError, expr},
      {"substr(name)", FailureKind::kExpressionError, expr},
      {"a->", FailureKind::kExpressionError, expr},
      {deep, FailureKind::kExpressionError, expr},
      {"str(name,6)", FailureKind::kTypeMismatch, type},
      {"upper(menunumber)", FailureKind::kTypeMismatch, type},
      {"name + menunumber", FailureKind::kTypeMismatch, type},
      {"dtos(name)", FailureKind::kTypeMismatch, type},
      {"nosuchfield", FailureKind::kUndefinedIdentifier, undef},
      {"b->name", FailureKind::kUndefinedIdentifier, undef},
  };
  for (const Case& c : cases) {
    try {
      eval(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const Failure& f) {
      EXPECT_EQ(f.kind(), c.kind) << c.text;
      EXPECT_EQ(f.info(), c.info) << c.text;
      if (c.kind == FailureKind::kUndefinedIdentifier) {
        ASSERT_FALSE(f.operands().empty()) << c.text;
        // The operand is the name in upper case, with its alias and arrow when one was given.
        EXPECT_EQ(f.operands()[0], Value(c.text == "b->name" ? "B->NAME" : "NOSUCHFIELD"))
            << c.text;
      }
    }
  }
}

// Text is padded with blanks or cut to the key size, a number is filled with zeros on the left, a
// zero date becomes blanks, and a logical value is refused.
TEST(KeyText, ValuesBecomeKeysOfTheIndexSize) {
  EXPECT_EQ(key_text(Value("ab"), 4, 0), "ab  ");
  EXPECT_EQ(key_text(Value("abcdef"), 4, 0), "abcd");
  EXPECT_EQ(key_text(Value::number(12), 6, 0), "000012");
  EXPECT_EQ(key_text(Value(Date{0}), 8, 0), "        ");
  EXPECT_THROW(key_text(Value(true), 1, 0), Failure);
}

// Days beyond any calendar added to a date (found by fuzzing: the count
// was cast to a day number) are an expression error, not a wrapped date.
TEST(KeyExpr, ADateMovedBeyondAnyCalendarIsAnExpressionError) {
  EXPECT_EQ(eval("dtos(when + 1)").chr(), "20261221");
  // 9999999 days are more than 27000 years, so the year no longer fits four digits; the key must
  // keep its eight characters all the same.
  EXPECT_EQ(eval("dtos(when + 9999999)").chr().size(), 8u);
  // One day more than the accepted count is refused. The rows without dtos show that the addition
  // itself fails, not the conversion to text, and the last row covers the negative direction.
  for (const char* text : {"when + 10000000", "dtos(when + 4444490000000000000000)",
                           "when + 0.5e30", "dtos(when + -99999999999)"}) {
    try {
      eval(text);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const Failure& f) {
      EXPECT_EQ(f.kind(), FailureKind::kExpressionError) << text;
    }
  }
}

}  // namespace
}  // namespace qv
