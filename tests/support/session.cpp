// A runner session on the headless platform.
#include "support/session.h"

#include <filesystem>

namespace qv::test {

// Builds the file system, the runtime and the session in that order, because each is made from the
// one before it, and restart takes them down in reverse before building them again.
SessionFixture::SessionFixture(const std::string& start, DosFs::DriveMap extra) {
  if (!start.empty()) tmp.mkdir(start);
  drives_ = {{'C', tmp.path()}};
  for (auto& [letter, rel] : extra) {
    tmp.mkdir(rel);
    drives_[letter] = tmp.at(rel);
  }
  start_host_ = start.empty() ? tmp.path() : tmp.at(start);
  fs.emplace(drives_, start_host_);
  rt.emplace(platform, *fs);
  session.emplace(*rt, pub);
}

void SessionFixture::restart() {
  session.reset();
  rt.reset();
  fs.reset();
  // The platform and the public variables are assigned in place, so references to them outlive a
  // restart; references into the old runtime or session do not.
  platform = HeadlessPlatform();
  pub = Publics();
  fs.emplace(drives_, start_host_);
  rt.emplace(platform, *fs);
  session.emplace(*rt, pub);
}

std::optional<int> SessionFixture::run_to_end(const std::function<void()>& body) {
  try {
    body();
  } catch (const ProgramEnd& end) {
    return end.status;
  }
  return std::nullopt;
}

}  // namespace qv::test
