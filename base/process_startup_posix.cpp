// SPDX-License-Identifier: MIT
// The process-wide settings of start-up on POSIX: SIGXFSZ and SIGPIPE, the
// start-up alarm, _exit and getpid.
#include <unistd.h>

#include <csignal>

#include "base/process_startup.h"
#include "base/scratch_cleanup_posix.h"
#include "base/standard_error.h"

namespace {

void (*deadlineExpired)() = nullptr;

}  // namespace

void makeWriteFailuresErrors() {
  // A scratch file that hits the file-size limit fails its write instead of
  // killing the program.
  std::signal(SIGXFSZ, SIG_IGN);
  // A report to a pipe that nobody reads fails instead of ending the program.
  takeSigpipeFromOwnWrites();
}

void armStartupDeadline(unsigned seconds, void (*expired)()) {
  deadlineExpired = expired;
  std::signal(SIGALRM, [](int) { deadlineExpired(); });
  ::alarm(seconds);
}

void disarmStartupDeadline() {
  ::alarm(0);
  std::signal(SIGALRM, SIG_DFL);
}

void endAtOnce(std::string_view report, int status) {
  writeStandardError(report);
  ::_exit(status);
}

unsigned long processId() {
  return static_cast<unsigned long>(::getpid());
}
