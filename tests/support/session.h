// A runner session on the headless platform over a temporary start
// directory: the runtime, the public variables and a way to run a procedure
// that ends the program.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/dos_fs.h"
#include "platform/headless.h"
#include "routines/runtime.h"
#include "runtime/failure.h"
#include "sets/publics.h"
#include "store/session.h"
#include "support/temp_dir.h"

namespace qv::test {

class SessionFixture {
 public:
  // Drive C is the temporary directory; `start` (relative) is the start
  // directory. Extra drives map letters to directories below it.
  explicit SessionFixture(const std::string& start = "", DosFs::DriveMap extra = {});

  // Runs `body` until it ends the program; returns the exit status, or
  // nullopt when it returned instead.
  std::optional<int> run_to_end(const std::function<void()>& body);

  // A new run on the same directories: a fresh platform, runtime, public
  // variables and session, as a new process of the program would have.
  // Only the files survive.
  void restart();

  TempDir tmp;
  HeadlessPlatform platform;
  std::optional<DosFs> fs;
  std::optional<Runtime> rt;
  Publics pub;
  std::optional<Session> session;

 private:
  DosFs::DriveMap drives_;
  std::string start_host_;
};

}  // namespace qv::test
