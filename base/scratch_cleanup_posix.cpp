// SPDX-License-Identifier: MIT
// The handlers of the fatal signals and the registry of scratch views they
// clean: a fixed table of pointers that the handlers read without locks or
// allocation, changed only with the outside signals held.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/scratch_cleanup.h"
#include "base/scratch_cleanup_posix.h"
#include "base/vanished_pages_posix.h"

namespace {

// The signals that the kernel raises for the instruction a thread runs (a
// fault, a trap): taken on that thread, they can't be blocked (a blocked one
// kills the process at once). The same signals sent by another process are
// held by the handler instead (deferredCrash).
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

// The signals that wait, blocked, while a view changes: all that can come
// from outside but the crash signals, SIGPIPE among them.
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
    const int folderFd = static_cast<int>(view->folder);
    for (std::size_t i = 0; i < view->count; ++i) ::unlinkat(folderFd, view->names[i], 0);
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

// A crash of this thread: a signal raised by the kernel for this thread's
// own instruction (a fault, a trap: si_code > 0), or abort() (SIGABRT that
// a thread of this process sends itself). Taken where it happens, it goes
// on to the crash. Every other signal came from outside (kill -SEGV among
// them, si_code <= 0) and belongs to the run's thread.
bool raisedByThisThread(int signo, const siginfo_t* info) {
  if (isCrashSignal(signo) && info->si_code > 0) return true;
  return info->si_code == SI_TKILL && info->si_pid == ::getpid() && signo == SIGABRT;
}

// The holders' depth on this thread, and a crash signal from outside that
// came meanwhile, which the outermost holder raises again when it goes.
// Read and written by the handler on this thread: volatile, no locks.
thread_local volatile int heldDepth = 0;
thread_local volatile sig_atomic_t deferredCrash = 0;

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
  if (!here && isCrashSignal(signo) && heldDepth > 0) {
    // Not blocked, so it came in the middle of a list change: it waits like
    // the blocked ones, taken again when the holder goes.
    if (deferredCrash == 0) deferredCrash = signo;
    errno = savedErrno;
    return;
  }
  removeRegisteredFiles();
  if (!here) endByDefault(signo);
  // A crash goes on as it would have without this handler: to the handler
  // that was there before, or the default, which the faulting instruction
  // meets again once this handler returns.
  const struct sigaction& before = previous[signo];
  sigaction(signo, &before, nullptr);
  if (before.sa_flags & SA_SIGINFO) {
    before.sa_sigaction(signo, info, context);
  } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
    before.sa_handler(signo);
  } else if (signo == SIGTRAP || signo == SIGSYS || signo == SIGABRT) {
    endByDefault(signo);  // a trap or abort() does not come again when the handler returns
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
  const ScratchCleanupHeld held;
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

// The outermost holder of this thread blocks the signals and keeps the mask
// it found; the inner ones find them blocked already. When it goes, the
// blocked signals that came meanwhile are taken, and then a crash signal
// from outside that the handler kept.
namespace {
thread_local sigset_t maskBeforeHolding;
}  // namespace

ScratchCleanupHeld::ScratchCleanupHeld() {
  if (heldDepth > 0) {
    heldDepth = heldDepth + 1;
    return;
  }
  const sigset_t set = heldSet();
  pthread_sigmask(SIG_BLOCK, &set, &maskBeforeHolding);
  heldDepth = 1;
}

ScratchCleanupHeld::~ScratchCleanupHeld() {
  heldDepth = heldDepth - 1;
  if (heldDepth > 0) return;
  pthread_sigmask(SIG_SETMASK, &maskBeforeHolding, nullptr);
  const int crash = deferredCrash;
  if (crash == 0) return;
  deferredCrash = 0;
  pthread_kill(pthread_self(), crash);
}

ScratchRegistration::ScratchRegistration(const ScratchView& view) : slot_(-1) {
  const ScratchCleanupHeld held;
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
  const ScratchCleanupHeld held;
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
