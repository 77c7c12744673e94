// Taking the signals over: a signal ignored at start stays ignored, the
// others get our handlers and get their old dispositions back, and the
// signal mask is as it was.
#include <gtest/gtest.h>
#include <signal.h>

#include "platform/terminal/signals.h"

namespace qv::term {
namespace {

void (*handler_of(int sig))(int) {
  struct sigaction sa {};
  sigaction(sig, nullptr, &sa);
  return sa.sa_handler;
}

TEST(TerminalSignals, AnIgnoredSignalStaysIgnoredAndTheOthersComeBack) {
  ::signal(SIGHUP, SIG_IGN);
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGWINCH, SIG_DFL);
  sigset_t before, during, after;
  sigprocmask(SIG_SETMASK, nullptr, &before);
  ASSERT_TRUE(signals::install());
  sigprocmask(SIG_SETMASK, nullptr, &during);
  EXPECT_EQ(handler_of(SIGHUP), SIG_IGN);
  EXPECT_NE(handler_of(SIGINT), SIG_DFL);
  EXPECT_NE(handler_of(SIGWINCH), SIG_DFL);
  for (int sig : {SIGHUP, SIGINT, SIGWINCH, SIGSEGV})
    EXPECT_EQ(sigismember(&during, sig), sigismember(&before, sig)) << sig;
  signals::uninstall();
  sigprocmask(SIG_SETMASK, nullptr, &after);
  EXPECT_EQ(handler_of(SIGHUP), SIG_IGN);
  EXPECT_EQ(handler_of(SIGINT), SIG_DFL);
  EXPECT_EQ(handler_of(SIGWINCH), SIG_DFL);
  for (int sig : {SIGHUP, SIGINT, SIGWINCH, SIGSEGV})
    EXPECT_EQ(sigismember(&after, sig), sigismember(&before, sig)) << sig;
  ::signal(SIGHUP, SIG_DFL);
}

}  // namespace
}  // namespace qv::term
