// The checks of a hand-off batch.
#include "tools/menu/handoff_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "platform/ascii.h"
#include "platform/host_file.h"
#include "platform/sha256.h"
#include "platform/user_dirs.h"
#include "tools/menu/batch.h"

namespace qv::driver {
namespace {

// Files on a file server carry the server's clock: this much older than the
// runner's start still counts as written by it. An earlier cycle's batch in
// the same directory was removed before the runner started.
constexpr time_t kClockSlack = 2;

// The reason `path` must not run, or nullopt.
std::optional<std::string> file_problem(const std::string& path, timespec since,
                                        const UserId& uid) {
  if (auto why = unsafe_batch_reason(path, uid)) return why;
#ifdef _WIN32
  // Windows keeps no change time: the runner writes the file anew, so its
  // last write is when this run made it.
  std::error_code error;
  const auto written = std::filesystem::last_write_time(path, error);
  if (error) return error.message();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::file_clock::to_sys(written).time_since_epoch());
  if (seconds.count() + kClockSlack < since.tv_sec) return std::string("it is older than this run");
#else
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return std::string(std::strerror(errno));
  if (st.st_ctim.tv_sec + kClockSlack < since.tv_sec)
    return std::string("it is older than this run");
#endif
  return std::nullopt;
}

// The text of `path`, read once, when its bytes are those the runner
// reported writing (`digest`); else the message why not.
struct Reported {
  std::string text;
  std::string problem;  // "" when the text is the runner's
};
Reported read_reported(const std::string& path, const std::string& digest) {
  auto text = read_whole_file(path);
  if (!text) return {"", "menu: cannot read " + path + ": " + std::strerror(errno)};
  if (digest.empty() || sha256_hex(*text) != digest)
    return {"", "menu: not running " + path + ": it is not the batch the runner wrote"};
  return {std::move(*text), ""};
}

}  // namespace

std::optional<std::string> clear_old_batch(const std::string& dir) {
  for (const char* name : {"choice1.bat", "choice2.bat"}) {
    const std::string path = dir + "/" + name;
    // ENOENT and ENOTDIR mean that no such file exists, so a directory not yet made counts as
    // cleared.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR)
      return "menu: cannot remove the old " + std::string(name) + " in " + dir + ": " +
             std::strerror(errno) + "; nothing is run";
  }
  return std::nullopt;
}

bool calls_choice2(const std::string& choice1, int* argument_count) {
  const auto lines = batch::lines_of(choice1);
  // The first line with any content decides and later ones are not looked at. argument_count is
  // written only when the result is true, so callers set it to 0 beforehand.
  for (const std::string& line : lines) {
    std::string_view body = line;
    while (!body.empty() && (body.front() == ' ' || body.front() == '@')) body.remove_prefix(1);
    if (body.empty()) continue;
    const std::string word = ascii_lower(body.substr(0, 7));
    // The name must end after its seven letters: "@CHOICE2 a b" matches and sets the count to 2,
    // while "choice2x" does not match.
    if (word != "choice2" || (body.size() > 7 && body[7] != ' ')) return false;
    *argument_count = static_cast<int>(batch::parameters_of(body.substr(7)).size());
    return true;
  }
  return false;
}

std::variant<Batch, std::string> take_batch(const std::optional<HandoffReport>& report,
                                            const std::string& expected, timespec since,
                                            const UserId& uid) {
  if (!report)
    return "menu: the runner wrote no batch into " + expected + " this time; nothing is run";
  if (!report->error.empty())
    return "menu: the runner stopped on an error" +
           (report->set.empty() ? std::string() : " in set " + report->set) + ": " + report->error +
           "; nothing is run";
  if (!report->failed.empty())
    return "menu: the runner could not write " + report->failed + "; nothing is run";
  Batch b;
  b.dir = report->dir;
  if (auto why = unsafe_dir_reason(b.dir, uid))
    return "menu: not running batches from " + b.dir + ": " + *why;
  const std::string c1 = b.dir + "/choice1.bat";
  if (auto why = file_problem(c1, since, uid)) return "menu: not running " + c1 + ": " + *why;
  Reported one = read_reported(c1, report->choice1);
  if (!one.problem.empty()) return one.problem;
  b.choice1 = std::move(one.text);
  int args = 0;
  if (calls_choice2(b.choice1, &args)) {
    const std::string c2 = b.dir + "/choice2.bat";
    if (auto why = file_problem(c2, since, uid)) return "menu: not running " + c2 + ": " + *why;
    Reported two = read_reported(c2, report->choice2);
    if (!two.problem.empty()) return two.problem;
    b.choice2 = std::move(two.text);
  }
  return b;
}

}  // namespace qv::driver
