// SPDX-License-Identifier: MIT
// The handlers of the fatal signals and the registry of scratch views they
// clean: a fixed table of pointers that the handlers read without locks or
// allocation, changed only with the outside signals held.
#include "base/fatal_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/vanished_pages.h"

namespace {

// The signals of a crash: raised by the kernel for the instruction that a
// thread runs, they are taken on that thread and can't be held.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS};

// Every signal whose default action ends the program, but SIGPIPE (handled
// for the whole process) and SIGXFSZ (ignored by the program: a write past
// the file-size limit fails instead). The real-time signals come on top.
constexpr int kFixedSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                                 SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGALRM, SIGTERM, SIGSTKFLT,
                                 SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};

bool isCrashSignal(int signo) {
  for (int crash : kCrashSignals) {
    if (crash == signo) return true;
  }
  return false;
}

template <typename Each>
void forEachFatalSignal(Each each) {
  for (int signo : kFixedSignals) each(signo);
  for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo) each(signo);
}

// The signals that wait while a view changes: all that can come from
// outside, SIGPIPE among them.
sigset_t heldSet() {
  sigset_t set;
  sigemptyset(&set);
  forEachFatalSignal([&](int signo) {
    if (!isCrashSignal(signo)) sigaddset(&set, signo);
  });
  sigaddset(&set, SIGPIPE);
  return set;
}

constexpr int kSlots = 8;
const ScratchView* volatile registered[kSlots] = {};
int registrations = 0;
pthread_t runThread;
struct sigaction previous[NSIG];
bool installed[NSIG];

// Async-signal-safe: unlinkat on names prepared beforehand.
void removeRegisteredFiles() {
  for (const ScratchView* view : registered) {
    if (view == nullptr) continue;
    for (std::size_t i = 0; i < view->count; ++i) ::unlinkat(view->folderFd, view->names[i], 0);
  }
}

// The signal's default action, at once: the process ends by it.
void endByDefault(int signo) {
  struct sigaction byDefault{};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(signo, &byDefault, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signo);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signo);
}

// Raised by the kernel for this thread's own instruction (a fault, a trap),
// or by a thread of this process for itself (abort(), raise()): taken where
// it happens. The others came from outside and belong to the run's thread.
bool raisedByThisThread(int signo, const siginfo_t* info) {
  if (isCrashSignal(signo) && info->si_code > 0) return true;
  return info->si_code == SI_TKILL && info->si_pid == ::getpid() && signo == SIGABRT;
}

// An outside signal taken on another thread goes to the run's thread, which
// may be changing a view with the signals held; it takes it after that.
bool passedOnToTheRunThread(int signo) {
  if (registrations == 0 || pthread_equal(pthread_self(), runThread)) return false;
  pthread_kill(runThread, signo);
  return true;
}

// Only async-signal-safe calls from here on.
void onFatalSignal(int signo, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  const bool here = raisedByThisThread(signo, info);
  if (signo == SIGBUS && here && takeVanishedPage(info)) {
    errno = savedErrno;
    return;  // a page of a guarded mapping: the read goes on and sees zeros
  }
  if (!here && passedOnToTheRunThread(signo)) {
    errno = savedErrno;
    return;
  }
  removeRegisteredFiles();
  if (!here || !isCrashSignal(signo)) endByDefault(signo);
  // A crash goes on as it would have without this handler: to the handler
  // that was there before, or the default, which the faulting instruction
  // meets again once this handler returns.
  const struct sigaction& before = previous[signo];
  sigaction(signo, &before, nullptr);
  if (before.sa_flags & SA_SIGINFO) {
    before.sa_sigaction(signo, info, context);
  } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
    before.sa_handler(signo);
  } else if (signo == SIGTRAP || signo == SIGSYS) {
    endByDefault(signo);  // a trap does not come again when the handler returns
  }
  errno = savedErrno;
}

void onSigpipe(int signo, siginfo_t* info, void*) {
  // The kernel sends it for a write of this thread as kill() from this
  // process would: the write then fails with EPIPE, which its caller sees.
  if (info->si_code == SI_USER && info->si_pid == ::getpid()) return;
  const int savedErrno = errno;
  if (passedOnToTheRunThread(signo)) {
    errno = savedErrno;
    return;
  }
  removeRegisteredFiles();
  endByDefault(signo);
}

// The toolkit calls exit() from inside an append when its window system
// goes away (the X server died, a remote session dropped): no signal comes,
// so the files go here.
void removeRegisteredAtExit() {
  const FatalSignalsHeld held;
  removeRegisteredFiles();
  for (auto& view : registered) view = nullptr;
}

void installHandlers() {
  // The SIGBUS guard of mapped files comes first, so that this handler is
  // the outer one and hands it the pages it guards.
  guardVanishedPages();
  struct sigaction action{};
  action.sa_sigaction = onFatalSignal;
  action.sa_mask = heldSet();
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  forEachFatalSignal([&](int signo) {
    sigaction(signo, nullptr, &previous[signo]);
    installed[signo] =
        (previous[signo].sa_flags & SA_SIGINFO) || previous[signo].sa_handler != SIG_IGN;
    if (installed[signo]) sigaction(signo, &action, nullptr);
  });
}

void restoreHandlers() {
  forEachFatalSignal([&](int signo) {
    if (installed[signo]) sigaction(signo, &previous[signo], nullptr);
    installed[signo] = false;
  });
}

}  // namespace

FatalSignalsHeld::FatalSignalsHeld() {
  const sigset_t set = heldSet();
  pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

FatalSignalsHeld::~FatalSignalsHeld() {
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

ScratchRegistration::ScratchRegistration(const ScratchView& view) : slot_(-1) {
  const FatalSignalsHeld held;
  static const bool atExit = std::atexit(removeRegisteredAtExit) == 0;
  (void)atExit;
  for (int i = 0; i < kSlots; ++i) {
    if (registered[i] != nullptr) continue;
    slot_ = i;
    break;
  }
  // More live lists than slots would be a program error; such a list is
  // then not cleaned by the signals.
  if (slot_ < 0) return;
  if (registrations++ == 0) installHandlers();
  runThread = pthread_self();
  registered[slot_] = &view;
}

ScratchRegistration::~ScratchRegistration() {
  if (slot_ < 0) return;
  const FatalSignalsHeld held;
  registered[slot_] = nullptr;
  if (--registrations == 0) restoreHandlers();
}

void takeSigpipeFromOwnWrites() {
  struct sigaction before{};
  sigaction(SIGPIPE, nullptr, &before);
  if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler == SIG_IGN) return;
  struct sigaction action{};
  action.sa_sigaction = onSigpipe;
  action.sa_mask = heldSet();
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigaction(SIGPIPE, &action, nullptr);
}
