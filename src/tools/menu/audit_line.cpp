// The audit line of a hand-off.
#include "tools/menu/audit_line.h"

#include "formats/memvar.h"
#include "formats/number_text.h"
#include "platform/host_file.h"
#include "tools/menu/batch.h"

namespace qv::driver {

// Builds the text that records one finished hand-off. audit_line gets menu and item from
// position_of, which decodes the runner's memory-variable file, picks the command line out of the
// batch texts and joins it all with the status. A path that is empty, a file that cannot be read
// or a record that is absent leaves "-" in the line instead of stopping it.
Position position_of(const std::string& position_file) {
  Position p{std::string(1, '-'), std::string(1, '-')};
  if (position_file.empty()) return p;
  const auto bytes = read_whole_file(position_file);
  if (!bytes) return p;
  for (const memvar::Record& r : memvar::decode(*bytes).records) {
    if (r.type != memvar::Type::kNumeric) continue;
    if (r.name == "XCURRMENU") p.menu = number_digits(r.number, 0);
    if (r.name == "XCURRITEM") p.item = number_digits(r.number, 0);
  }
  return p;
}

std::string audit_line(const std::string& user, const std::string& tty, const std::string& set,
                       const std::string& position_file, const Batch& batch, int status) {
  const Position pos = position_of(position_file);
  int args = 0;
  const bool with_args = calls_choice2(batch.choice1, &args);
  // For a choice1 of "choice2 a b", args becomes 2 and the command is taken from choice2's text.
  const std::string& text = with_args && batch.choice2 ? *batch.choice2 : batch.choice1;
  const auto lines = batch::lines_of(text);
  std::string first = lines.empty() ? "" : lines.front();
  for (const std::string& l : lines)
    if (!l.empty()) {
      first = l;
      break;
    }
  // The cut counts bytes, so the logged command is at most 203 long.
  if (first.size() > 200) first = first.substr(0, 200) + "...";
  return "ran: user=" + user + " tty=" + tty + " set=" + (set.empty() ? "-" : set) +
         " menu=" + pos.menu + " item=" + pos.item + " command=\"" + first +
         "\" args=" + std::to_string(with_args ? args : 0) + " status=" + std::to_string(status);
}

}  // namespace qv::driver
