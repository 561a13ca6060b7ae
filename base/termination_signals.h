// SPDX-License-Identifier: MIT
// The signals that end the program from outside — SIGTERM (logout, kill),
// SIGINT (Ctrl+C) and SIGHUP (the terminal went away) — during a detection
// run: they remove the run's scratch files before the program ends.
#pragma once

#include <signal.h>

#include "base/scratch_list.h"

// Holds the termination signals back on this thread for its lifetime; one
// that arrives meanwhile is taken when the holder goes. Holders nest.
class TerminationSignalsHeld {
 public:
  TerminationSignalsHeld();
  ~TerminationSignalsHeld();
  TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
  TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// For its lifetime, and only then, a termination signal removes the files on
// `scratch` and then ends the program as that signal does by default; so
// does exit() called meanwhile (the toolkit's, when the window system goes
// away), without the signal. A
// signal that the program was started with ignored (nohup) stays ignored.
// Made and destroyed on the thread that changes `scratch`; a signal that the
// system hands to another thread is passed on to that one.
class RemoveScratchOnTermination {
 public:
  explicit RemoveScratchOnTermination(const ScratchList& scratch);
  ~RemoveScratchOnTermination();
  RemoveScratchOnTermination(const RemoveScratchOnTermination&) = delete;
  RemoveScratchOnTermination& operator=(const RemoveScratchOnTermination&) = delete;

 private:
  struct sigaction previous_[3];
  bool installed_[3];
  const ScratchList* outer_;
};
