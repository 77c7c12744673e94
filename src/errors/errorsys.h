// Error handlers and the fatal-error screen.
//
// Every failure of the runtime unwinds, as one Failure, to the dispatcher,
// which hands it to the handler of its class, found by name:
//
//   type mismatch, expression error (value) .. EXPR_ERROR(NAME, LINE, INFO, MODEL, _1, _2, _3)
//   zero divide, subscript range ............. EXPR_ERROR
//   type mismatch, expression error (none) ... MISC_ERROR(NAME, LINE, INFO, MODEL)
//   RUN error ................................ MISC_ERROR
//   undefined identifier, missing EXTERNAL,
//   not an array ............................. UNDEF_ERRO(NAME, LINE, INFO, "_1", _1)
//   open error ............................... OPEN_ERROR(NAME, LINE, INFO, MODEL, _1)
//   database required, lock required, exclusive required, field numeric
//   overflow, index file corrupted, zero length index key
//                                           ... DB_ERROR(NAME, LINE, INFO)
//   printer output cannot be written ......... PRINT_ERRO(NAME, LINE), from PRTSCR
//
// Each handler but the printer's shows the fatal-error screen, offers to
// print it and ends the program (status 0); nothing is saved and no hand-off
// is written. The printer handler lets the user retry. A failure while a
// handler runs reaches no handler: a one-line report on row 0 ("multiple
// errors"), one key, and the end; running out of memory is reported the same
// way ("out of memory").
#pragma once

#include <string>
#include <vector>

#include "runtime/failure.h"
#include "store/session.h"

namespace qv {

// The four contact lines of the fatal-error screen (a setting:
// QUORVANE_CONTACT, lines separated by "|").
std::vector<std::string> contact_lines(const char* setting);

// ERRORSYS: defines the six handlers in the registry.
void ERRORSYS(Session& s, std::vector<std::string> contact);

// Routes `f` to its handler; ends the program.
[[noreturn]] void dispatch_failure(Session& s, const Failure& f);
// The runtime's own one-line report (row 0), one key, and the end.
[[noreturn]] void one_line_report(Session& s, const std::string& proc, int line,
                                  const std::string& text);

// The shared pieces, for tests and the handlers.
bool ERRORSETUP(Session& s);
[[noreturn]] void FINISHUP(Session& s, int linenum);

}  // namespace qv
