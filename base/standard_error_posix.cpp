// SPDX-License-Identifier: MIT
// The standard streams on POSIX: /dev/null in place of a closed one, and
// writes to descriptor 2 that never block. The descriptor's file status
// flags are shared with every process that holds the same pipe, so they are
// left alone: a socket is written with MSG_DONTWAIT, anything else in pieces
// of at most PIPE_BUF bytes, each after poll() has said, without waiting,
// that it can be taken (a pipe that has room for a write takes up to
// PIPE_BUF bytes at once).
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "base/standard_error.h"

void openStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is this one: every number below it is open.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened != fd && opened >= 0) ::close(opened);
  }
}

namespace {

// One piece written now, or -1 (nothing fits, or the stream failed).
ssize_t writeWithoutWaiting(const char* p, size_t n, bool socket) {
  for (;;) {
    ssize_t written;
    if (socket) {
      written = ::send(STDERR_FILENO, p, n, MSG_DONTWAIT | MSG_NOSIGNAL);
    } else {
      pollfd ready{STDERR_FILENO, POLLOUT, 0};
      const int rc = ::poll(&ready, 1, 0);
      if (rc < 0 && errno == EINTR) continue;
      if (rc <= 0 || (ready.revents & POLLOUT) == 0) return -1;
      written = ::write(STDERR_FILENO, p, n < PIPE_BUF ? n : PIPE_BUF);
    }
    if (written < 0 && errno == EINTR) continue;
    return written > 0 ? written : -1;
  }
}

}  // namespace

bool writeStandardError(std::string_view text) {
  struct stat st{};
  const bool socket = ::fstat(STDERR_FILENO, &st) == 0 && S_ISSOCK(st.st_mode);
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t written = writeWithoutWaiting(p, left, socket);
    if (written < 0) return false;
    p += written;
    left -= static_cast<size_t>(written);
  }
  return true;
}
