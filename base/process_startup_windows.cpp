// SPDX-License-Identifier: MIT
// The process-wide settings of start-up on Windows: no system boxes for a
// drive that fails, the start-up deadline on a thread that waits for it,
// TerminateProcess and the process id.
#include <windows.h>

#include "base/process_startup.h"
#include "base/standard_error.h"

namespace {

void (*deadlineExpired)() = nullptr;
HANDLE deadlineCancelled = nullptr;
HANDLE deadlineThread = nullptr;
DWORD deadlineMilliseconds = 0;

DWORD WINAPI waitForDeadline(void*) {
  if (WaitForSingleObject(deadlineCancelled, deadlineMilliseconds) == WAIT_TIMEOUT) {
    deadlineExpired();
  }
  return 0;
}

}  // namespace

void makeWriteFailuresErrors() {
  // A write to a full disk or a pipe nobody reads fails by itself. A drive
  // that goes away fails the call instead of asking the user in a box.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

void armStartupDeadline(unsigned seconds, void (*expired)()) {
  deadlineExpired = expired;
  deadlineMilliseconds = seconds * 1000;
  deadlineCancelled = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (deadlineCancelled == nullptr) return;
  deadlineThread = CreateThread(nullptr, 0, waitForDeadline, nullptr, 0, nullptr);
}

void disarmStartupDeadline() {
  if (deadlineCancelled == nullptr) return;
  SetEvent(deadlineCancelled);
  if (deadlineThread != nullptr) {
    WaitForSingleObject(deadlineThread, INFINITE);
    CloseHandle(deadlineThread);
    deadlineThread = nullptr;
  }
  CloseHandle(deadlineCancelled);
  deadlineCancelled = nullptr;
}

void endAtOnce(std::string_view report, int status) {
  writeStandardError(report);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  for (;;) {
  }  // TerminateProcess on this process does not return
}

unsigned long processId() {
  return GetCurrentProcessId();
}
