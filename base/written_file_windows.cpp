// SPDX-License-Identifier: MIT
// Writing a file through its HANDLE: the write loop and FlushFileBuffers.
#include <windows.h>

#include <algorithm>

#include "base/failure.h"
#include "base/system_error_windows.h"
#include "base/wide_path_windows.h"
#include "base/written_file.h"

void WrittenFile::writeAll(const uint8_t* p, size_t n, std::string_view step,
                           std::string_view path) const {
  // WriteFile takes at most a DWORD of bytes; pieces of 64 MiB.
  constexpr size_t kPiece = size_t{64} << 20;
  while (n > 0) {
    const auto piece = static_cast<DWORD>(std::min(n, kPiece));
    DWORD written = 0;
    if (!WriteFile(handleOf(handle_.get()), p, piece, &written, nullptr)) failLastError(step, path);
    if (written == 0) fail(step, path, "nothing written");
    p += written;
    n -= written;
  }
}

bool WrittenFile::flushToDisk() const {
  return FlushFileBuffers(handleOf(handle_.get())) != 0 || failedWithLastError();
}
