// SPDX-License-Identifier: MIT
// Closing a file descriptor.
#include <unistd.h>

#include "base/native_handle.h"

bool NativeHandle::closeRaw(Raw raw) {
  if (raw == kNone) return true;
  return ::close(static_cast<int>(raw)) == 0;
}
