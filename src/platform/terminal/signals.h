// Signals of the terminal platform, one set for the process.
//
// Handlers only note what arrived and write a byte to a self-pipe, which
// wakes the platform's poll(); the platform acts on the note at its next
// call (terminating signals are reported to the runtime, which ends the
// program at its next key poll). Only a fatal signal acts at once: it writes
// the precomputed restore bytes with write(2), puts the saved terminal modes
// back, restores the handler that was there before and lets that one end the
// process. A second terminating signal while the first is still unanswered
// takes the same path, so a stuck program can always be ended.
#pragma once

#include <termios.h>

#include <string_view>

namespace qv::term::signals {

// What the handlers note, besides terminating signals.
enum Event : unsigned {
  kResize = 1,    // SIGWINCH
  kStop = 2,      // SIGTSTP
  kContinue = 4,  // SIGCONT
};

// Installs the handlers and the self-pipe; signals that were ignored when
// the program started stay ignored. False when the self-pipe cannot be made.
bool install();
// Puts the old handlers back and closes the self-pipe.
void uninstall();

// The read end of the self-pipe: readable when a signal arrived.
int wake_fd();
// The events noted since the last call; empties the self-pipe.
unsigned take_events();
// The first terminating signal (SIGINT, SIGTERM, SIGHUP) noted, or 0.
int termination();
// Notes a termination that did not come as a signal (the terminal hung up).
void note_termination(int sig);

// The emergency restore: once armed, a fatal signal (or process exit
// without a normal end) writes `bytes` to `out_fd` and puts `saved` back on
// `tty_fd` (-1: no modes to restore).
void arm_emergency(int tty_fd, int out_fd, const termios& saved);
// Replaces the bytes written (at most 255); safe against a signal arriving
// in the middle.
void set_emergency_bytes(std::string_view bytes);
void disarm_emergency();
// Runs the emergency restore now, once.
void emergency_restore();

// Stops the process as SIGTSTP's default action does; returns once it is
// continued.
void stop_self();

}  // namespace qv::term::signals
