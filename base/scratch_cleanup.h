// SPDX-License-Identifier: MIT
// The removal of the program's scratch files (a detection run's dex files,
// start-up's temporary images) on every end of the program that the
// platform lets it see, and the holding back of that removal while a list
// of them changes. base/scratch_list.h is its one user; the POSIX files use
// the holding for the rename fallbacks too.
//
// POSIX (scratch_cleanup_posix.cpp): the signals whose default action ends
// the program, and exit(). Windows: what the platform shows of an end (the
// console's close and log-off events, an unhandled exception, exit());
// a handler that runs on another thread waits while a list is held.
#pragma once

#include <cstddef>

#include "base/native_handle.h"

// What an end's handler reads of a scratch list: the names of its files,
// relative to the folder's handle, names[0] to names[count - 1]. Its owner
// changes it only with the clean-up held, so a handler sees it before or
// after a change, never in between.
struct ScratchView {
  NativeHandle::Raw folder = NativeHandle::kNone;
  const char* folderPath = nullptr;  // Windows: the folder's held path (base/folder.h)
  const char* const* names = nullptr;
  std::size_t count = 0;
};

// Holds back, on this thread and for the holder's lifetime, every end that
// can come from outside (POSIX: every fatal signal that another process
// sends, SIGPIPE and kill -SEGV, -BUS, -ILL, -FPE, -TRAP, -SYS included, but
// not a crash of this process, which can't wait); one that arrives meanwhile
// is taken when the holder goes. Holders nest.
class ScratchCleanupHeld {
 public:
  ScratchCleanupHeld();
  ~ScratchCleanupHeld();
  ScratchCleanupHeld(const ScratchCleanupHeld&) = delete;
  ScratchCleanupHeld& operator=(const ScratchCleanupHeld&) = delete;
};

// Registers `view` for the registration's lifetime. While any view is
// registered, each end of the program first removes the files of every
// registered view. POSIX: each signal whose default action ends the program
// (SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, the real-time signals
// and the rest; not SIGXFSZ, which the program ignores) removes them and
// then ends the program by its default action (its exit status, a core dump
// where the signal dumps one); so does exit() called meanwhile (the
// toolkit's, when the window system goes away). A crash, raised by the
// program itself (a fault: SIGSEGV, SIGBUS outside the guarded mappings,
// SIGILL, SIGFPE, SIGTRAP, SIGSYS; or abort(): SIGABRT), removes the files
// too and then goes on to the crash: to the handler that was there before
// (a sanitizer's report) or the default. The same signals sent by another
// process are no crash: they wait while a list is held, like the rest. A
// signal that was ignored when the first view came (nohup) stays ignored.
// Made and destroyed on the thread that changes the view; an outside signal
// that the system hands to another thread is passed on to that one. With no
// view registered the dispositions are as before.
class ScratchRegistration {
 public:
  explicit ScratchRegistration(const ScratchView& view);
  ~ScratchRegistration();
  ScratchRegistration(const ScratchRegistration&) = delete;
  ScratchRegistration& operator=(const ScratchRegistration&) = delete;

 private:
  int slot_;
};
