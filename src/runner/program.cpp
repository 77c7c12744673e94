// One run of the runner from its entry point.
#include "runner/program.h"

#include <new>

#include "errors/errorsys.h"
#include "runner/vrx_run.h"
#include "runtime/failure.h"

namespace qv {
namespace {

// VRX_RUN, with every failure routed to its handler.
void run_with_handlers(Session& s, const std::vector<std::string>& words, const RunOptions& opts) {
  try {
    VRX_RUN(s, words, opts);
  } catch (const Failure& f) {
    dispatch_failure(s, f);
  } catch (const std::bad_alloc&) {
    one_line_report(s, ProcFrame::current_name(), ProcFrame::current_line(), "out of memory");
  }
}

}  // namespace

int run_program(Session& s, const std::vector<std::string>& words, const RunOptions& opts,
                const std::vector<std::string>& contact) {
  ERRORSYS(s, contact);
  int status = 0;
  try {
    run_with_handlers(s, words, opts);
  } catch (const ProgramEnd& end) {
    status = end.status;
  } catch (const Terminated& t) {
    try {
      s.rt.tables.close_all();
    } catch (const Failure&) {
      // The tables could not be written on the way out; the end stands.
    }
    status = 128 + t.signal;
  } catch (const Failure&) {
    // A failure while the program was already ending (closing the tables).
  }
  s.mouse.shutdown();
  return status;
}

}  // namespace qv
