// SPDX-License-Identifier: MIT
// The termination signal handler of a detection run and the holder that
// keeps those signals back while the scratch list changes.
#include "base/termination_signals.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Read by the handler; written only with the termination signals held or
// before the handler is installed.
const ScratchList* volatile activeScratch = nullptr;
pthread_t runThread;

sigset_t terminationSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signo : kTerminationSignals) sigaddset(&set, signo);
  return set;
}

// Async-signal-safe: unlink on paths prepared beforehand.
void removeActiveScratch() {
  if (const ScratchList* scratch = activeScratch) {
    const char* const* paths = scratch->signalView();
    const std::size_t count = scratch->size();
    for (std::size_t i = 0; i < count; ++i) ::unlink(paths[i]);
  }
}

// The toolkit calls exit() from inside an append when its window system
// goes away (the X server died, a remote session dropped): no signal comes,
// so the run's files go here.
void removeScratchAtExit() {
  const TerminationSignalsHeld held;
  removeActiveScratch();
  activeScratch = nullptr;
}

// Only async-signal-safe calls from here on.
void removeScratchAndEnd(int signo) {
  if (!pthread_equal(pthread_self(), runThread)) {
    // The run's thread may be between creating a scratch file and putting
    // it on the list, with the signals held; it takes the signal after.
    const int savedErrno = errno;
    pthread_kill(runThread, signo);
    errno = savedErrno;
    return;
  }
  removeActiveScratch();
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(signo, &byDefault, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signo);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signo);
}

}  // namespace

TerminationSignalsHeld::TerminationSignalsHeld() {
  const sigset_t set = terminationSet();
  pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

TerminationSignalsHeld::~TerminationSignalsHeld() {
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

RemoveScratchOnTermination::RemoveScratchOnTermination(const ScratchList& scratch) {
  const TerminationSignalsHeld held;
  static const bool atExit = std::atexit(removeScratchAtExit) == 0;
  (void)atExit;
  outer_ = activeScratch;
  activeScratch = &scratch;
  runThread = pthread_self();
  struct sigaction action {};
  action.sa_handler = removeScratchAndEnd;
  action.sa_mask = terminationSet();
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 3; ++i) {
    sigaction(kTerminationSignals[i], nullptr, &previous_[i]);
    installed_[i] = previous_[i].sa_handler != SIG_IGN;
    if (installed_[i]) sigaction(kTerminationSignals[i], &action, nullptr);
  }
}

RemoveScratchOnTermination::~RemoveScratchOnTermination() {
  const TerminationSignalsHeld held;
  for (int i = 0; i < 3; ++i) {
    if (installed_[i]) sigaction(kTerminationSignals[i], &previous_[i], nullptr);
  }
  activeScratch = outer_;
}
