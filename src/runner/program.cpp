// One run of the runner from its entry point.
#include "runner/program.h"

#include <new>

#include "errors/errorsys.h"
#include "platform/audit_log.h"
#include "platform/handoff_report.h"
#include "runner/vrx_run.h"
#include "runtime/failure.h"

namespace qv {
namespace {

// A fatal-error screen in the system log, so that an administrator learns
// of a broken set without a user reporting it.
void audit_failure(Session& s, const Failure& f) {
  std::string line = "fatal error: user=" + audit_user() + " tty=" + audit_terminal() +
                     " set=" + (s.set_host_dir.empty() ? "-" : s.set_host_dir) + " info=\"" +
                     f.info() + "\"";
  if (!f.model().empty()) line += " model=\"" + f.model() + "\"";
  if (!f.proc().empty()) line += " proc=" + f.proc();
  if (!f.detail_text().empty()) line += " detail=\"" + f.detail_text() + "\"";
  audit_log("vrx", line);
}

// Tells the driver that this run ends on the error screen, not with a batch.
void report_error(Session& s, const std::string& text) {
  HandoffReport r;
  r.error = text;
  r.set = s.set_host_dir;
  send_report(s.place.report_fd, r);
}

// VRX_RUN, with every failure routed to its handler.
void run_with_handlers(Session& s, const std::vector<std::string>& words, const RunOptions& opts) {
  try {
    VRX_RUN(s, words, opts);
  } catch (Failure& f) {
    s.rt.procs.stamp_origin(f);
    if (opts.audit && f.kind() != FailureKind::kPrinterNotReady) audit_failure(s, f);
    report_error(s, f.info());
    dispatch_failure(s, f);
  } catch (const std::bad_alloc&) {
    const ProcStack::Place origin = s.rt.procs.take_origin();
    report_error(s, "out of memory");
    one_line_report(s, origin.name, origin.line, "out of memory");
  }
}

// A runner started without the driver tells its caller through its status
// that its batch was not written and an earlier one stands in its place:
// whoever runs choice1.bat next would run that earlier command. The driver
// learns it from the report instead, and runs nothing.
int unwritten_handoff_status(const Session& s, int status) {
  if (status == 0 && !s.handoff_failure.empty() && s.place.report_fd < 0) return 1;
  return status;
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
  return unwritten_handoff_status(s, status);
}

}  // namespace qv
