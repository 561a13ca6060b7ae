// SPDX-License-Identifier: MIT
// The removal of scratch files at the ends of the program that Windows lets
// it see: exit(), an unhandled exception, and the console's control events
// (Ctrl+C, its window closed, log-off, shut-down), whose handler runs on a
// thread of its own. The scratch dex files need none of it to go: the
// system deletes them with their last handle (createScratchFile of
// base/folder.h), also when the process is ended from outside; these ends
// remove the files made to be renamed (start-up's images) too. The registry
// is a fixed table changed only inside the clean-up's lock, which a
// handler takes before it reads the table.
#include <windows.h>

#include <cstdlib>

#include "base/scratch_cleanup.h"
#include "base/wide_path_windows.h"

namespace {

// A recursive lock: holders nest, and a handler on the holding thread (an
// exception raised inside) goes on.
CRITICAL_SECTION& cleanupLock() {
  static CRITICAL_SECTION lock = [] {
    CRITICAL_SECTION made;
    InitializeCriticalSection(&made);
    return made;
  }();
  return lock;
}

constexpr int kSlots = 8;
const ScratchView* registered[kSlots] = {};
int registrations = 0;
LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;

// With the lock taken.
void removeRegisteredFiles() {
  for (const ScratchView*& view : registered) {
    if (view == nullptr) continue;
    for (std::size_t i = 0; i < view->count; ++i) {
      DeleteFileW(entryPath(view->folderPath, view->names[i]).c_str());
    }
    view = nullptr;  // removed once: nothing the program does afterwards finds them
  }
}

void removeAtEnd() {
  const ScratchCleanupHeld held;
  removeRegisteredFiles();
}

// Every console event ends the program by default: the files go first and
// the default handler then ends it.
BOOL WINAPI onConsoleEvent(DWORD) {
  removeAtEnd();
  return FALSE;
}

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* exception) {
  removeAtEnd();
  return previousFilter != nullptr ? previousFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

void installHandlers() {
  static const bool once = [] {
    std::atexit(removeAtEnd);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    previousFilter = SetUnhandledExceptionFilter(onUnhandledException);
    return true;
  }();
  (void)once;
}

}  // namespace

ScratchCleanupHeld::ScratchCleanupHeld() {
  EnterCriticalSection(&cleanupLock());
}

ScratchCleanupHeld::~ScratchCleanupHeld() {
  LeaveCriticalSection(&cleanupLock());
}

ScratchRegistration::ScratchRegistration(const ScratchView& view) : slot_(-1) {
  const ScratchCleanupHeld held;
  for (int i = 0; i < kSlots; ++i) {
    if (registered[i] != nullptr) continue;
    slot_ = i;
    break;
  }
  // More live lists than slots would be a program error; such a list is
  // then not cleaned at the program's ends.
  if (slot_ < 0) return;
  if (registrations++ == 0) installHandlers();
  registered[slot_] = &view;
}

ScratchRegistration::~ScratchRegistration() {
  if (slot_ < 0) return;
  const ScratchCleanupHeld held;
  registered[slot_] = nullptr;
  --registrations;
}
