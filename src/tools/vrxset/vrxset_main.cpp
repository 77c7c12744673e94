// vrxset: menu sets as text. Builds a set from TOML, dumps a set as TOML,
// checks a set, rolls a published set back, imports a pdmenu rc file.

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/host_file.h"
#include "runtime/failure.h"
#include "sets/live_version.h"
#include "sets/publish.h"
#include "sets/set_check.h"
#include "sets/set_reader.h"
#include "tools/vrxset/pdmenu.h"
#include "tools/vrxset/set_files.h"
#include "tools/vrxset/toml_reader.h"
#include "tools/vrxset/toml_writer.h"

#ifndef QV_VERSION
// Command line front end for menu sets: main picks a handler by the first word and passes it the
// remaining ones. The handlers share one pattern: answer a help request, split options from
// operands, check the operand count, do the work and return the exit status. Results go to
// standard output and error messages to standard error, so a dump or an import can be redirected
// into a file. build and rollback change a set directory and hold a publish lock while they do so.
#define QV_VERSION "unknown"
#endif

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// dump returns a literal 2 when it cannot read the set, so for that command 2 does not always mean
// wrong usage.
constexpr int kOk = 0, kFailed = 1, kUsage = 2;

const char* const kMainHelp =
    "Usage: vrxset COMMAND [OPTION]... ARGUMENT...\n"
    "Menu sets as text: build a set from TOML, write a set as TOML, check a set.\n"
    "\n"
    "Commands:\n"
    "  build [--replace] SET.toml DIR   write the set described in SET.toml into DIR\n"
    "  dump DIR                         write the set in DIR as TOML on standard output\n"
    "  check DIR                        report every fault of the set in DIR\n"
    "  rollback DIR                     put the previous published version of DIR back\n"
    "  import-pdmenu RC                 turn a pdmenu rc file into TOML on standard output\n"
    "\n"
    "  -h, --help      show this help and exit\n"
    "  -V, --version   show the version and exit\n"
    "\n"
    "'vrxset COMMAND --help' describes one command. The TOML schema is in\n"
    "quorvane-sets(5).\n";

// States the rules and exit statuses that build() carries out, so the two have to change together.
const char* const kBuildHelp =
    "Usage: vrxset build [--replace] SET.toml DIR\n"
    "Write the menu set described in SET.toml into the directory DIR: both tables\n"
    "with their memo files and indexes, and settings.dat when SET.toml has\n"
    "[settings]. The set is written beside DIR and renamed into place, so a failed\n"
    "build leaves nothing behind. Every problem of SET.toml is reported as\n"
    "FILE:LINE: PROBLEM, and nothing is written.\n"
    "\n"
    "  --replace    publish a new version of an existing set, even while users run\n"
    "               it: the new version is swapped in at once, runners showing the\n"
    "               old one keep it until they next start; without [settings] the\n"
    "               old settings.dat is kept; the previous version stays for\n"
    "               'vrxset rollback'\n"
    "  -h, --help   show this help and exit\n"
    "\n"
    "Without --replace an existing DIR is refused; with it, a DIR that holds no\n"
    "set (no vrx.dbf) is left alone. Exit status: 0 when the set was written, 1\n"
    "when it was not.\n";

// Status 1 here still means a usable dump: the text has been written, with its gaps listed at the
// top.
const char* const kDumpHelp =
    "Usage: vrxset dump DIR\n"
    "Write the menu set in DIR as TOML on standard output, in the form that\n"
    "'vrxset build' reads. What the tables hold and TOML cannot say (deleted\n"
    "records, misnumbered items, unknown item types, other field layouts) is\n"
    "listed as comments at the top.\n"
    "\n"
    "  -h, --help   show this help and exit\n"
    "\n"
    "Exit status: 0 when the dump is complete, 1 when something was left out, 2\n"
    "when the set could not be read.\n";

const char* const kCheckHelp =
    "Usage: vrxset check [--no-commands] DIR\n"
    "Open the menu set in DIR as the runner would and report every fault, one line\n"
    "each: the file, the record number and what is wrong. Commands whose first word\n"
    "is not found on PATH are reported as warnings.\n"
    "\n"
    "  --no-commands   do not look for the commands on PATH\n"
    "  -h, --help      show this help and exit\n"
    "\n"
    "Exit status: 0 when the set is sound (warnings allowed), 1 when a fault was\n"
    "found, 2 when the set could not be read at all.\n";

const char* const kRollbackHelp =
    "Usage: vrxset rollback DIR\n"
    "Swap the previous published version of the set DIR back into place. The\n"
    "version it replaces becomes the previous one, so a second rollback undoes the\n"
    "first.\n"
    "\n"
    "  -h, --help   show this help and exit\n"
    "\n"
    "Exit status: 0 when the previous version is back, 1 when there is none or the\n"
    "set is being published.\n";

const char* const kImportHelp =
    "Usage: vrxset import-pdmenu RC\n"
    "Turn the pdmenu rc file RC into a TOML menu set on standard output: menus with\n"
    "their help lines, exec, show and group items, read files read in. What has no\n"
    "equivalent is listed as comments.\n"
    "\n"
    "  -h, --help   show this help and exit\n"
    "\n"
    "Exit status: 0 when RC was converted, 1 when it could not be read.\n";

// A null `command` means no valid command was named, and the hint then points to the general help.
// The status is returned so that callers can write return usage(...).
int usage(const std::string& message, const char* command) {
  std::cerr << "vrxset: " << message << "\n"
            << "Try 'vrxset " << (command ? std::string(command) + " " : "") << "--help'.\n";
  return kUsage;
}

// Looks through all the words before they are split, so a help request wins over an unknown option
// or a missing operand, and is seen even after "--".
bool wants_help(const Args& args) {
  for (const std::string& a : args)
    if (a == "-h" || a == "--help") return true;
  return false;
}

// Splits options from operands; unknown options are a usage error.
bool split_args(const Args& args, const std::vector<std::string>& known, Args& options,
                Args& operands, const char* command, int* status) {
  // Once "--" has been met, the rest are operands, which lets a name begin with a dash: "build --
  // -a.toml out" has the operands -a.toml and out. A lone "-" is an operand as well, because an
  // option needs at least two characters.
  bool only_operands = false;
  for (const std::string& a : args) {
    if (!only_operands && a == "--") {
      only_operands = true;
    } else if (!only_operands && a.size() > 1 && a[0] == '-') {
      // `status` is set just on this path; on success it keeps the caller's value.
      if (std::find(known.begin(), known.end(), a) == known.end()) {
        *status = usage("unknown option " + a, command);
        return false;
      }
      options.push_back(a);
    } else {
      operands.push_back(a);
    }
  }
  return true;
}

bool has(const Args& options, const char* o) {
  return std::find(options.begin(), options.end(), o) != options.end();
}

// Works on the path text alone, so it also names a directory that build has yet to create.
std::string set_name_of(const std::string& dir) {
  fs::path p = fs::path(dir).lexically_normal();
  // A trailing slash leaves the path without a file name: "sets/main/" steps back to "sets/main",
  // which gives MAIN.
  if (!p.has_filename()) p = p.parent_path();
  return qv::ascii_upper(p.filename().string());
}

bool is_set_or_empty(const std::string& dir) {
  if (!fs::is_directory(dir)) return false;
  if (fs::is_empty(dir)) return true;
  if (qv::live_version(dir).kind == qv::LiveVersion::Kind::kPointed) return true;
  return qv::find_in_dir(dir, "vrx.dbf") || qv::find_in_dir(dir, "vrxtitle.dbf");
}

// Whether a build into `dir` is refused before anything is written,
// whatever the set file holds.
bool refused_whatever_the_file(const std::string& dir, bool replace) {
  if (!fs::exists(dir)) return false;
  return !replace || !is_set_or_empty(dir);
}

// Prefers the failure's detail text; without one, the first operand is added if it is a character
// value.
std::string failure_text(const qv::Failure& f) {
  std::string s = f.what();
  if (!f.detail_text().empty()) return s + ": " + f.detail_text();
  if (!f.operands().empty() && f.operands()[0].is_char()) s += ": " + f.operands()[0].chr();
  return s;
}

int build(const Args& args) {
  if (wants_help(args)) return std::cout << kBuildHelp, kOk;
  Args options, operands;
  int status = kOk;
  if (!split_args(args, {"--replace"}, options, operands, "build", &status)) return status;
  if (operands.size() != 2) return usage("build needs SET.toml and DIR", "build");
  const std::string& file = operands[0];
  const std::string& dir = operands[1];
  const bool replace = has(options, "--replace");

  const auto text = qv::read_whole_file(file);
  if (!text) {
    std::cerr << "vrxset: cannot read " << file << ": " << std::strerror(errno) << "\n";
    return kFailed;
  }
  const std::string name = set_name_of(dir);
  // Unless the set is refused whatever the file says, its files are written
  // beside it as the file is read, a piece at a time, before the set's lock
  // is taken, and moved into the new version: a file with problems then
  // takes no lock and leaves nothing behind. Otherwise (or when the files
  // cannot be written there) the file is checked alone first, and written
  // once the lock is held, as every refusal comes after its problems.
  std::optional<qv::vrxset::BuildDir> beside;
  std::optional<qv::vrxset::TomlStreamResult> read;
  if (!refused_whatever_the_file(dir, replace) && (beside = qv::vrxset::BuildDir::make(dir))) {
    try {
      read = qv::vrxset::write_set_files(*text, name, beside->path());
    } catch (const std::exception&) {
      read.reset();
    }
    if (!read || !read->problems.empty()) beside.reset();
  }
  if (!read) read = qv::vrxset::check_set_text(*text, name);
  if (!read->problems.empty()) {
    for (const auto& p : read->problems)
      std::cerr << file << ":" << (p.line > 0 ? std::to_string(p.line) + ":" : "") << " "
                << p.message << "\n";
    return kFailed;
  }
  try {
    auto lock = qv::PublishLock::acquire(dir);
    if (!replace && fs::exists(dir)) {
      std::cerr << "vrxset: " << dir << " exists; --replace publishes a new version of it\n";
      return kFailed;
    }
    // --replace swaps a whole directory away: only a set, or nothing.
    if (replace && fs::exists(dir) && !is_set_or_empty(dir)) {
      std::cerr << "vrxset: " << dir
                << " is not a menu set (it has no vrx.dbf); it is left alone\n";
      return kFailed;
    }
    // Without [settings], a new version keeps the settings of the old one.
    std::optional<std::string> old_settings;
    if (replace && !read->settings)
      if (auto host = qv::find_in_dir(qv::live_dir_of(dir), "settings.dat"))
        old_settings = qv::read_whole_file(*host);
    qv::publish_set(lock, dir, replace ? qv::PublishMode::kReplace : qv::PublishMode::kNewOnly,
                    [&](const std::string& new_dir) {
                      if (!beside || !beside->move_into(new_dir))
                        if (!qv::vrxset::write_set_files(*text, name, new_dir).problems.empty())
                          throw std::runtime_error("the set file changed while it was read");
                      if (old_settings && qv::replace_file(new_dir + "/settings.dat", *old_settings,
                                                           true) != qv::WriteResult::kWritten)
                        throw qv::PublishFailed("cannot keep the old settings.dat: " +
                                                std::string(std::strerror(errno)));
                    });
  } catch (const qv::PublishRefused& e) {
    std::cerr << "vrxset: " << e.what() << "\n";
    return kFailed;
  } catch (const qv::PublishFailed& e) {
    std::cerr << "vrxset: " << e.what() << "\n";
    return kFailed;
  } catch (const qv::Failure& f) {
    std::cerr << "vrxset: cannot write " << dir << ": " << failure_text(f) << "\n";
    return kFailed;
  } catch (const std::exception& e) {
    std::cerr << "vrxset: cannot write " << dir << ": " << e.what() << "\n";
    return kFailed;
  }
  return kOk;
}

int dump(const Args& args) {
  if (wants_help(args)) return std::cout << kDumpHelp, kOk;
  Args options, operands;
  int status = kOk;
  if (!split_args(args, {}, options, operands, "dump", &status)) return status;
  if (operands.size() != 1) return usage("dump needs DIR", "dump");
  const std::string& dir = operands[0];
  std::vector<std::string> left_out;
  try {
    if (!fs::is_directory(dir)) {
      std::cerr << "vrxset: " << dir << ": no such set directory\n";
      return 2;
    }
    const qv::SetFile set(dir);
    left_out = qv::vrxset::dump_toml(set, set_name_of(dir), std::cout);
  } catch (const qv::Failure& f) {
    std::cerr << "vrxset: " << dir << ": cannot read the set: " << failure_text(f) << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "vrxset: " << dir << ": cannot read the set: " << e.what() << "\n";
    return 2;
  }
  std::cout.flush();
  if (!left_out.empty()) {
    std::cerr << "vrxset: " << dir << ": " << left_out.size()
              << (left_out.size() == 1 ? " thing" : " things")
              << " left out (listed at the top of the dump)\n";
    return kFailed;
  }
  return std::cout ? kOk : kFailed;
}

// Faults are the command's result, so they go to standard output, and check_status turns the list
// into the exit status.
int check(const Args& args) {
  if (wants_help(args)) return std::cout << kCheckHelp, kOk;
  Args options, operands;
  int status = kOk;
  if (!split_args(args, {"--no-commands"}, options, operands, "check", &status)) return status;
  if (operands.size() != 1) return usage("check needs DIR", "check");
  const std::string& dir = operands[0];
  qv::CheckOptions opts;
  opts.check_commands = !has(options, "--no-commands");
  const auto faults = qv::check_menu_set(dir, opts);
  // Appending an empty path adds a separator if one is missing: "sets/main" and "sets/main/" both
  // give "sets/main/".
  const std::string prefix = (fs::path(dir) / "").string();
  for (const qv::SetFault& f : faults) {
    qv::SetFault shown = f;
    // A fault about the directory itself already carries its full name; a file such as vrx.dbf
    // gets the directory put in front. The change is made on a copy, since the list is used again
    // for the status.
    if (shown.file != dir) shown.file = prefix + shown.file;
    shown.what = qv::cp437::to_utf8(shown.what);  // names and keys are CP437
    std::cout << shown.line() << "\n";
  }
  return qv::check_status(faults);
}

int rollback(const Args& args) {
  if (wants_help(args)) return std::cout << kRollbackHelp, kOk;
  Args options, operands;
  int status = kOk;
  if (!split_args(args, {}, options, operands, "rollback", &status)) return status;
  if (operands.size() != 1) return usage("rollback needs DIR", "rollback");
  try {
    // Nothing to roll back to: refused before the lock file is made, so a
    // set that does not exist is left without one.
    if (qv::kept_versions(operands[0]).empty())
      throw qv::PublishRefused(operands[0] + " has no previous version");
    auto lock = qv::PublishLock::acquire(operands[0]);
    qv::rollback_set(lock, operands[0]);
  } catch (const std::exception& e) {
    std::cerr << "vrxset: " << e.what() << "\n";
    return kFailed;
  }
  return kOk;
}

int import_pdmenu(const Args& args) {
  if (wants_help(args)) return std::cout << kImportHelp, kOk;
  Args options, operands;
  int status = kOk;
  if (!split_args(args, {}, options, operands, "import-pdmenu", &status)) return status;
  if (operands.size() != 1) return usage("import-pdmenu needs RC", "import-pdmenu");
  std::string error;
  const auto toml = qv::vrxset::import_pdmenu(operands[0], &error);
  // Nothing has been printed to standard output at this point, so a failed import leaves no
  // partial TOML there.
  if (!toml) {
    std::cerr << "vrxset: " << error << "\n";
    return kFailed;
  }
  std::cout << *toml;
  return kOk;
}

}  // namespace

int main(int argc, char** argv) {
  const Args all(argv + 1, argv + argc);
  // Must come before all[0] is read, as the list may be empty.
  if (all.empty()) return usage("a command is needed", nullptr);
  const std::string& command = all[0];
  const Args rest(all.begin() + 1, all.end());
  // Help and version are recognised here just as the first word; after a command name, the handler
  // looks for its own help.
  if (command == "-h" || command == "--help") return std::cout << kMainHelp, kOk;
  if (command == "-V" || command == "--version")
    return std::cout << "vrxset (Quorvane) " << QV_VERSION << "\n", kOk;
  if (command == "build") return build(rest);
  if (command == "dump") return dump(rest);
  if (command == "check") return check(rest);
  if (command == "rollback") return rollback(rest);
  if (command == "import-pdmenu") return import_pdmenu(rest);
  return usage("unknown command " + command, nullptr);
}
