// The error handlers from the dispatcher: each failure class on its
// handler's screen with its exact texts, a failure inside a handler, the
// one-line report, the contact lines, and where the procedure stack says a
// failure arose. Whole runs that end on the error screen:
// tests/runner/error_run_test.cpp.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "errors/error_screen.h"
#include "errors/errorsys.h"
#include "support/session.h"

namespace qv {
namespace {

using test::expect_error_screen;
using test::expect_prompt_at;
using test::from_col3;
using test::kFilesHint;

// The handlers' own lines, from the dispatcher, for every class of failure.
TEST(ErrorHandlers, EachFailureClassShowsItsHandlersLines) {
  // The two status values are set by hand before dispatch, since no real file operation runs here.
  // vital is the text expected on row 13, under the "Vital error information:" heading, and cause
  // the text on row 16, under "Possible causes:".
  struct Case {
    Failure failure;
    int dos_error;
    bool net_error;
    std::string vital;
    std::string cause;
  };
  // The operand values carried here do not show on the screen: this failure and without_value
  // below, which has none, expect the same two lines. Only the context given to in_key adds to the
  // text, in parentheses.
  const Failure mismatch(FailureKind::kTypeMismatch, "+", {Value("a"), Value::number(1)});
  Failure in_key(FailureKind::kExpressionError, "STR", {Value(true)});
  in_key.in_context("index key");
  Failure without_value(FailureKind::kTypeMismatch, "REPLACE");
  without_value.without_value();
  // The open errors show how the cause is chosen. USE with code 5 and net_error set gives "LAN
  // error"; INDEX ON with the same code and flag keeps the FILES hint, so the operation counts as
  // well as the status. The DOS code closes the vital line, as in "VRX.DBF (2)".
  const std::vector<Case> cases = {
      {mismatch, 0, false, "Proc <startup> line 0, type mismatch", "Program bug"},
      {in_key, 0, false, "Proc <startup> line 0, expression error (in index key)", "Program bug"},
      {without_value, 0, false, "Proc <startup> line 0, type mismatch", "Program bug"},
      {Failure(FailureKind::kZeroDivide, "/", {Value::number(1), Value::number(0)}), 0, false,
       "Proc <startup> line 0, zero divide", "Program bug"},
      {Failure(FailureKind::kUndefinedIdentifier, "_1", {Value("B->TITLE")}), 0, false,
       "Proc <startup> line 0, undefined identifier B->TITLE", "Program bug"},
      {Failure(FailureKind::kNotAnArray, "_1", {Value("MENUARRAY")}), 0, false,
       "Proc <startup> line 0, not an array MENUARRAY", "Program bug"},
      {Failure(FailureKind::kRunError, "RUN"), 0, false, "Proc <startup> line 0, RUN error",
       "Program bug"},
      {Failure(FailureKind::kLockRequired), 0, false, "Proc <startup> line 0, lock required",
       "Program bug"},
      {Failure(FailureKind::kOpenError, "USE", {Value("VRX.DBF")}), 2, false,
       "Proc <startup> line 0, open error VRX.DBF (2)", kFilesHint},
      {Failure(FailureKind::kOpenError, "USE", {Value("VRX.DBF")}), 5, true,
       "Proc <startup> line 0, open error VRX.DBF (5)", "LAN error"},
      {Failure(FailureKind::kOpenError, "INDEX ON", {Value("VRX.NTX")}), 5, true,
       "Proc <startup> line 0, open error VRX.NTX (5)", kFilesHint},
      {Failure(FailureKind::kOpenError, "SET INDEX", {Value("VRX.NTX")}), 32, true,
       "Proc <startup> line 0, open error VRX.NTX (32)", kFilesHint},
  };
  for (const Case& c : cases) {
    // A new session for every case keeps the status, screen and handlers of one failure from
    // reaching the next.
    test::SessionFixture f;
    Session& s = *f.session;
    // The contact lines must come from contact_lines(nullptr), because expect_error_screen
    // compares the screen with that same result.
    ERRORSYS(s, contact_lines(nullptr));
    f.rt->status.dos_error = c.dos_error;
    f.rt->status.net_error = c.net_error;
    // The key is queued before the run because the handler waits for one at its prompt. Any key
    // but P quits without printing, so 'q' brings the run to its end.
    f.platform.key('q');
    EXPECT_EQ(f.run_to_end([&] { dispatch_failure(s, c.failure); }), 0) << c.vital;
    const ScreenBuffer& b = f.platform.shown();
    expect_error_screen(b);
    EXPECT_EQ(from_col3(b, 13), c.vital);
    EXPECT_EQ(from_col3(b, 16), c.cause) << c.vital;
    expect_prompt_at(b, 19);
  }
}

// A corrupted index file is dispatched to DB_ERROR, which fails in turn. The report must name the
// place of the second failure and say "multiple errors", not "zero divide".
TEST(ErrorHandlers, AFailureInsideAHandlerGetsTheOneLineReport) {
  test::SessionFixture f;
  Session& s = *f.session;
  ERRORSYS(s, contact_lines(nullptr));
  // This definition has to follow ERRORSYS, so that the failing body is the one in force when the
  // failure is dispatched. Its frame supplies the name and line that the report shows.
  s.rt.registry.define("DB_ERROR", [&s](Args) -> Value {
    ProcFrame frame(s.rt.procs, "DB_ERROR");
    frame.line(2);
    throw Failure(FailureKind::kZeroDivide, "/");
  });
  f.platform.key('q');
  EXPECT_EQ(f.run_to_end([&] { dispatch_failure(s, Failure(FailureKind::kIndexFileCorrupted)); }),
            0);
  std::string row0 = f.platform.shown_row(0);
  EXPECT_EQ(row0.substr(0, 37), "Proc DB_ERROR line 2, multiple errors");
}

// Mouse trap, inactivity call and clock are all armed before the report, so a wait that still
// served one of them would show up in the time, the counter or the row.
TEST(ErrorHandlers, TheOneLineReportWaitsForAKeyAndNothingElse) {
  test::SessionFixture f;
  Session& s = *f.session;
  f.platform.set_mouse(true);
  const int up[] = {5, 24, 0, 0};
  s.mouse.trap(3, up);
  s.mouse.trap_set();
  int saver_runs = 0;
  // Counts its calls instead of drawing anything; the test passes only if the count is still 0
  // after the wait.
  s.rt.registry.define("INACTIVITY", [&](Args) {
    ++saver_runs;
    return Value(false);
  });
  s.rt.keyboard.set_timeout(100, "inactivity()", 26);
  s.clock.start(0, 68, 30);
  // Thirty mouse moves, at 10 to 39, arrive long before the key at 5000. Had one of them ended the
  // wait, now() would stand below 5000 at the check.
  for (uint64_t at = 10; at < 40; ++at) f.platform.move_at(at, 0, 8);
  f.platform.key_at(5000, 'q');
  EXPECT_EQ(f.run_to_end([&] { one_line_report(s, "LOADARRAY", 3, "out of memory"); }), 0);
  EXPECT_EQ(f.platform.now(), 5000u);
  EXPECT_EQ(saver_runs, 0);
  EXPECT_EQ(f.platform.shown_row(0).substr(0, 36), "Proc LOADARRAY line 3, out of memory");
  // The report takes 36 characters and the other 44 of the 80 columns must be blank, so anything
  // else written to the right of it on this row fails the test.
  EXPECT_EQ(f.platform.shown_row(0).substr(36), std::string(44, ' '));
}

// The setting is split at "|" and always fills four entries: a fifth part is dropped and absent
// ones become empty. A line is cut to 74 characters, the width the error screen centres it in, so
// a full line starts at column 3 with no padding.
TEST(ErrorHandlers, ContactLinesAreASettingOfFourLines) {
  EXPECT_EQ(contact_lines("A|B|C|D|E"), (std::vector<std::string>{"A", "B", "C", "D"}));
  EXPECT_EQ(contact_lines("Only one"), (std::vector<std::string>{"Only one", "", "", ""}));
  EXPECT_EQ(contact_lines(std::string(100, 'x').c_str())[0], std::string(74, 'x'));
  EXPECT_EQ(contact_lines("").size(), 4u);
}

// Where the procedure stack says a failure arose, as the catcher takes it.
TEST(ProcedureStack, TheOriginIsTheInnermostFrameTheFailureLeft) {
  using Body = std::function<ProcStack::Place(ProcStack&)>;
  // Runs `inner` and takes the origin of the failure it lets out.
  auto caught = [](ProcStack& procs, const std::function<void()>& inner) {
    // Frames opened inside inner are already closed when the catch block runs, so the stack must
    // have noted the origin while they unwound.
    try {
      inner();
    } catch (const Failure&) {
      return procs.take_origin();
    }
    // Reached only if inner returns normally. The empty place lets the case go on to its
    // comparisons after the failure is recorded.
    ADD_FAILURE() << "nothing failed";
    return ProcStack::Place{};
  };
  auto fail = [] { throw Failure(FailureKind::kLockRequired); };
  struct Case {
    const char* what;
    Body body;
    std::string name;
    int line;
  };
  const std::vector<Case> cases = {
      {"no procedure running", [&](ProcStack& p) { return caught(p, fail); }, "<startup>", 0},
      {"two frames deep",
       [&](ProcStack& p) {
         return caught(p, [&] {
           ProcFrame outer(p, "RESETSTUFF");
           outer.line(4);
           ProcFrame inner(p, "SAVESETTIN");
           inner.line(2);
           fail();
         });
       },
       "SAVESETTIN", 2},
      {"caught in the frame it arose in",
       [&](ProcStack& p) {
         ProcFrame frame(p, "FINISHUP");
         frame.line(3);
         return caught(p, fail);
       },
       "FINISHUP", 3},
      {"after an earlier failure was handled",
       [&](ProcStack& p) {
         return caught(p, [&] {
           ProcFrame outer(p, "DISPLAYMEN");
           try {
             ProcFrame inner(p, "REDISPLAY");
             inner.line(9);
             fail();
           } catch (const Failure&) {
           }
           { ProcFrame again(p, "REDISPLAY"); }
           outer.line(4);
           fail();
         });
       },
       "DISPLAYMEN", 4},
      {"taken once",
       [&](ProcStack& p) {
         caught(p, [&] {
           ProcFrame frame(p, "LOADARRAY");
           fail();
         });
         return p.take_origin();
       },
       "<startup>", 0},
  };
  for (const Case& c : cases) {
    // Each case gets its own stack, so an origin noted in one cannot answer for another.
    ProcStack procs;
    const ProcStack::Place at = c.body(procs);
    EXPECT_EQ(at.name, c.name) << c.what;
    EXPECT_EQ(at.line, c.line) << c.what;
    EXPECT_EQ(procs.current().name, "<startup>") << c.what;  // every frame closed
  }
}

}  // namespace
}  // namespace qv
