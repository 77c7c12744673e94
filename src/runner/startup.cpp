// The start-up contract.
#include "runner/startup.h"

namespace qv {

// Turns the command-line words into a set name and start mode; a lone empty word stays an empty
// name and resumes.
StartMode choose_start(const std::vector<std::string>& words) {
  if (words.empty()) return {"DEFAULT", false};
  if (words.size() == 1) {
    const std::string& w = words[0];
    if (!w.empty() && (w[0] == '/' || w[0] == '-')) return {"DEFAULT", true};
    return {w, false};
  }
  return {words[0], true};
}

}  // namespace qv
