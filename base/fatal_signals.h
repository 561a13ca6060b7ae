// SPDX-License-Identifier: MIT
// The signals that end the program, and what they do first while files of
// the program's own lie around: they remove the files of every registered
// scratch view (a detection run's dex files, start-up's temporary images),
// then end the program as the signal does by default.
#pragma once

#include <signal.h>

#include <cstddef>

// What a signal handler reads of a scratch list: the names of its files,
// relative to the folder descriptor, names[0] to names[count - 1]. Its owner
// changes it only with the asynchronous fatal signals held, so a handler
// sees it before or after a change, never in between.
struct ScratchView {
  int folderFd = -1;
  const char* const* names = nullptr;
  std::size_t count = 0;
};

// Holds back, on this thread and for the holder's lifetime, every fatal
// signal that can come from outside (all but the signals of a crash, which
// can't wait); one that arrives meanwhile is taken when the holder goes.
// Holders nest.
class FatalSignalsHeld {
 public:
  FatalSignalsHeld();
  ~FatalSignalsHeld();
  FatalSignalsHeld(const FatalSignalsHeld&) = delete;
  FatalSignalsHeld& operator=(const FatalSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// Registers `view` for the registration's lifetime. While any view is
// registered, each signal whose default action ends the program (SIGTERM,
// SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, the real-time signals and the
// rest; not SIGXFSZ, which the program ignores) first removes the files of
// every registered view and then ends the program by its default action
// (its exit status, a core dump where the signal dumps one); so does exit()
// called meanwhile (the toolkit's, when the window system goes away). The
// signals of a crash (SIGSEGV, SIGBUS outside the guarded mappings, SIGILL,
// SIGFPE, SIGABRT, SIGTRAP, SIGSYS) remove the files too and then go on to
// the crash: to the handler that was there before (a sanitizer's report) or
// the default. A signal that was ignored when the first view came (nohup)
// stays ignored. Made and destroyed on the thread that changes the view; an
// outside signal that the system hands to another thread is passed on to
// that one. With no view registered the dispositions are as before.
class ScratchRegistration {
 public:
  explicit ScratchRegistration(const ScratchView& view);
  ~ScratchRegistration();
  ScratchRegistration(const ScratchRegistration&) = delete;
  ScratchRegistration& operator=(const ScratchRegistration&) = delete;

 private:
  int slot_;
};

// For the whole process from this call on: a SIGPIPE that the kernel raises
// for a write of this process (to a pipe or socket nobody reads) is ignored,
// so the write fails with EPIPE and the program goes on; a SIGPIPE that
// another process sends ends the program by its default action, after
// removing the files of the registered views. Where SIGPIPE is ignored
// already it stays ignored.
void takeSigpipeFromOwnWrites();
