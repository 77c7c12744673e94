// The hand-off report between the runner and the driver.
#include "platform/handoff_report.h"

#include "platform/split.h"

namespace qv {

std::string encode_report(const HandoffReport& r) {
  const auto line = [](std::string_view name, const std::string& v) {
    std::string out(name);
    out += '=';
    for (char c : v) out.push_back(c == '\n' ? ' ' : c);
    return out + "\n";
  };
  if (!r.error.empty()) return line("error", r.error) + line("set", r.set);
  if (!r.failed.empty()) return line("failed", r.failed);
  std::string out = line("dir", r.dir) + line("set", r.set) + line("position", r.position);
  if (!r.choice1.empty()) out += line("choice1", r.choice1);
  if (!r.choice2.empty()) out += line("choice2", r.choice2);
  return out;
}

std::optional<HandoffReport> decode_report(std::string_view text) {
  HandoffReport r;
  bool any = false;
  std::vector<std::string_view> lines = split(text, "\n");
  lines.pop_back();  // what follows the last line break: a line cut short is not used
  for (const std::string_view line : lines) {
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, eq);
    const std::string value(line.substr(eq + 1));
    if (name == "dir")
      r.dir = value;
    else if (name == "set")
      r.set = value;
    else if (name == "position")
      r.position = value;
    else if (name == "choice1")
      r.choice1 = value;
    else if (name == "choice2")
      r.choice2 = value;
    else if (name == "failed")
      r.failed = value;
    else if (name == "error")
      r.error = value;
    else
      continue;
    any = true;
  }
  if (!any || (r.dir.empty() && r.failed.empty() && r.error.empty())) return std::nullopt;
  return r;
}

}  // namespace qv
