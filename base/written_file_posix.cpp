// SPDX-License-Identifier: MIT
// Writing a file through its descriptor: the write loop and fsync.
#include <unistd.h>

#include <cerrno>

#include "base/failure.h"
#include "base/written_file.h"

// Writes through the held descriptor, moving on by what each write accepted until nothing remains;
// an n of 0 makes no system call.
void WrittenFile::writeAll(const uint8_t* p, size_t n, std::string_view step,
                           std::string_view path) const {
  const int fd = static_cast<int>(handle_.get());
  while (n > 0) {
    const ssize_t written = ::write(fd, p, n);
    if (written < 0) {
      if (errno == EINTR) continue;
      failErrno(step, path);
    }
    // A zero count would leave n unchanged, so going on could loop forever.
    if (written == 0) fail(step, path, "nothing written");
    p += written;
    n -= static_cast<size_t>(written);
  }
}

bool WrittenFile::flushToDisk() const {
  return ::fsync(static_cast<int>(handle_.get())) == 0;
}
