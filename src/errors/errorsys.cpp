// Error handlers, the fatal-error screen and the dispatcher.
#include "errors/errorsys.h"

#include <cstdlib>

#include "input/keymodes.h"
#include "input/keywait.h"
#include "routines/arguments.h"
#include "routines/attrs.h"
#include "routines/system.h"

namespace qv {
namespace {

constexpr const char* kDefaultContact =
    "Quorvane menu system|Please call your system administrator|"
    "and describe what you were doing|when this screen appeared";

std::string text_arg(Args a, size_t i) { return std::string(args::text(a, i)); }

std::string number_text(Args a, size_t i) {
  const Value* v = args::arg(a, i);
  return std::to_string(v && v->is_numeric() ? args::to_whole32(v->num().value) : 0);
}

// A value as the error screen shows it: texts as they are, numbers in
// decimal; anything else as nothing.
std::string shown(const Value* v) {
  if (!v) return {};
  if (v->is_char()) return v->chr();
  if (v->is_numeric()) return std::to_string(args::to_whole32(v->num().value));
  return {};
}

void say(Session& s, int row, int col, const std::string& text) {
  s.rt.display.say(row, col, text);
}

// "Proc NAME line LINE, INFO"
std::string vital_line(Args a) {
  return "Proc " + text_arg(a, 1) + " line " + number_text(a, 2) + ", " + text_arg(a, 3);
}

[[noreturn]] void program_bug(Session& s, const std::string& vital) {
  ERRORSETUP(s);
  say(s, 13, 3, vital);
  say(s, 16, 3, "Program bug");
  FINISHUP(s, 19);
}

Value EXPR_ERROR(Session& s, Args a) { program_bug(s, vital_line(a)); }
Value MISC_ERROR(Session& s, Args a) { program_bug(s, vital_line(a)); }
Value DB_ERROR(Session& s, Args a) { program_bug(s, vital_line(a)); }
Value UNDEF_ERRO(Session& s, Args a) {
  program_bug(s, vital_line(a) + " " + shown(args::arg(a, 5)));
}

Value OPEN_ERROR(Session& s, Args a) {
  ERRORSETUP(s);
  say(s, 13, 3,
      vital_line(a) + " " + shown(args::arg(a, 5)) + " (" + std::to_string(s.rt.status.dos_error) +
          ")");
  const bool lan = s.rt.status.net_error && args::text(a, 4) == "USE";
  say(s, 16, 3,
      lan ? "LAN error" : "Make sure that you have FILES=20 or more in your Config.sys file");
  FINISHUP(s, 19);
}

Value PRINT_ERRO(Session& s, Args a) {
  ERRORSETUP(s);
  say(s, 13, 3, "Proc " + text_arg(a, 1) + " line " + number_text(a, 2) + ", printer not ready");
  say(s, 13, 65, "Retry? (Y/N)");
  say(s, 16, 3, "Printer not online");
  say(s, 17, 3, "Printer power off");
  say(s, 18, 3, "No printer connected");
  for (;;) {
    const int key = waitkey(s.rt.keyboard, 0);
    if (key == 'Y' || key == 'y') return Value(true);
    if (key == 'N' || key == 'n') FINISHUP(s, 21);
  }
}

// The handler's name for a failure, and the arguments it is called with.
struct Route {
  const char* handler;
  std::vector<Value> args;
};

Route route_of(const Failure& f) {
  std::vector<Value> args = {Value(f.proc()), Value::number(f.line()), Value(f.info())};
  switch (f.kind()) {
    case FailureKind::kTypeMismatch:
    case FailureKind::kExpressionError:
      args.emplace_back(f.model());
      if (!f.yields_value()) return {"misc_error", args};
      [[fallthrough]];
    case FailureKind::kZeroDivide:
    case FailureKind::kSubscriptRange:
      if (args.size() == 3) args.emplace_back(f.model());
      for (size_t i = 0; i < f.operands().size() && i < 3; ++i) args.push_back(f.operands()[i]);
      return {"expr_error", args};
    case FailureKind::kUndefinedIdentifier:
    case FailureKind::kMissingExternal:
    case FailureKind::kNotAnArray:
      args.emplace_back("_1");
      args.push_back(f.operands().empty() ? Value("") : f.operands()[0]);
      return {"undef_error", args};
    case FailureKind::kOpenError:
      args.emplace_back(f.model());
      args.push_back(f.operands().empty() ? Value("") : f.operands()[0]);
      return {"open_error", args};
    case FailureKind::kRunError: args.emplace_back(f.model()); return {"misc_error", args};
    case FailureKind::kPrinterNotReady: return {"print_error", {args[0], args[1]}};
    default: return {"db_error", args};
  }
}

// While a handler runs, the runtime is in its error state. The state ends
// when the handler's end unwinds through this guard.
class HandlerRunning {
 public:
  explicit HandlerRunning(ErrorHandling& e) : errors_(e) { errors_.in_handler = true; }
  ~HandlerRunning() { errors_.in_handler = false; }
  HandlerRunning(const HandlerRunning&) = delete;
  HandlerRunning& operator=(const HandlerRunning&) = delete;

 private:
  ErrorHandling& errors_;
};

// The error screen is for reading: nothing may end it but a key. The clock
// would write over its frame, the idle timer's saver would end it with its
// key, and a bumped mouse would send an arrow key.
void quiet_for_error_screen(Session& s) {
  s.clock.stop();
  s.rt.keyboard.set_timeout(0, "", std::nullopt);
  s.mouse.trap_free();
}

}  // namespace

std::vector<std::string> contact_lines(const char* setting) {
  std::string text = (setting && *setting) ? setting : kDefaultContact;
  std::vector<std::string> lines;
  size_t i = 0;
  while (lines.size() < 4) {
    const size_t j = text.find('|', i);
    lines.push_back(text.substr(i, j == std::string::npos ? std::string::npos : j - i));
    if (j == std::string::npos) break;
    i = j + 1;
  }
  lines.resize(4);
  for (auto& l : lines) l = l.substr(0, 74);
  return lines;
}

void ERRORSYS(Session& s, std::vector<std::string> contact) {
  s.errors.contact = std::move(contact);
  Registry& r = s.rt.registry;
  r.define("EXPR_ERROR", [&s](Args a) { return EXPR_ERROR(s, a); });
  r.define("UNDEF_ERRO", [&s](Args a) { return UNDEF_ERRO(s, a); });
  r.define("MISC_ERROR", [&s](Args a) { return MISC_ERROR(s, a); });
  r.define("OPEN_ERROR", [&s](Args a) { return OPEN_ERROR(s, a); });
  r.define("DB_ERROR", [&s](Args a) { return DB_ERROR(s, a); });
  r.define("PRINT_ERRO", [&s](Args a) { return PRINT_ERRO(s, a); });
}

bool ERRORSETUP(Session& s) {
  // Formatted output always goes to the screen (the printer is reached only
  // through print-screen), so nothing needs to send it back there first.
  Display& scr = s.rt.display;
  scr.set_standard(15);
  scr.cls(15);
  scr.single_border(1, 1, 23, 78);
  say(s, 3, 3, "The Quorvane has encountered a catastrophic error...");
  say(s, 4, 3, "If you do not know the cause of this error (e.g. open drive door), ");
  say(s, 5, 3, "please print the screen and send the output to:");
  const auto& lines = s.errors.contact;
  for (size_t i = 0; i < lines.size() && i < 4; ++i) {
    const size_t pad = lines[i].size() < 74 ? (74 - lines[i].size()) / 2 : 0;
    say(s, 7 + static_cast<int>(i), 3, std::string(pad, ' ') + lines[i]);
  }
  say(s, 12, 3, "Vital error information:");
  say(s, 15, 3, "Possible causes:");
  return true;
}

// Statement lines of FINISHUP that a failure reports: the prompt, and the
// print-out (a printer that fails reports this one).
constexpr int kFinishupPrompt = 1;
constexpr int kFinishupPrint = 3;

void FINISHUP(Session& s, int linenum) {
  // A printer that fails reports the procedure that printed: this one.
  ProcFrame frame(s.rt.procs, "FINISHUP");
  frame.line(kFinishupPrompt);
  say(s, linenum, 3, "Press P to print the screen before quitting, any other key to");
  say(s, linenum + 1, 3, "quit immediately without printing");
  const int key = waitkey(s.rt.keyboard, 0);
  frame.line(kFinishupPrint);
  if (key == 'P' || key == 'p')
    prtscr_routine(s.rt.platform, s.rt.display, s.rt.registry, s.rt.procs);
  chdir_routine(s.rt.fs, "\\");
  s.rt.quit();
}

void one_line_report(Session& s, const std::string& proc, int line, const std::string& text) {
  quiet_for_error_screen(s);
  Display& scr = s.rt.display;
  scr.set_standard(15);
  scr.say(0, 0, std::string(static_cast<size_t>(scr.cols()), ' '));
  scr.say(0, 0, "Proc " + proc + " line " + std::to_string(line) + ", " + text);
  s.rt.keyboard.wait_key();
  s.rt.quit();
}

void dispatch_failure(Session& s, const Failure& f) {
  if (s.errors.in_handler) one_line_report(s, f.proc(), f.line(), "multiple errors");
  const HandlerRunning handler_running(s.errors);
  quiet_for_error_screen(s);
  const Route route = route_of(f);
  try {
    if (const Procedure* handler = s.rt.registry.find(route.handler)) (*handler)(route.args);
  } catch (const Failure&) {
    const ProcStack::Place again = s.rt.procs.take_origin();
    one_line_report(s, again.name, again.line, "multiple errors");
  }
  // A handler of this runner never returns here; one that did ends the
  // program, since the failed operation cannot be taken up again.
  one_line_report(s, f.proc(), f.line(), f.info());
}

}  // namespace qv
