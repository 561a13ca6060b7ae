// SPDX-License-Identifier: MIT
// Closing a HANDLE.
#include <windows.h>

#include "base/native_handle.h"
#include "base/system_error_windows.h"
#include "base/wide_path_windows.h"

// Passes a held raw value to CloseHandle and consults the last error only when that returns zero;
// kNone skips the system call.
bool NativeHandle::closeRaw(Raw raw) {
  if (raw == kNone) return true;
  return CloseHandle(handleOf(raw)) != 0 || failedWithLastError();
}
