// SPDX-License-Identifier: MIT
// Building the messages of run failures.
#include "base/failure.h"

#include <cerrno>
#include <cstring>

void fail(std::string_view step, std::string_view file, std::string_view reason) {
  std::string message;
  message.append(step).append(": ").append(file).append(": ").append(reason);
  throw Failure(message);
}

void failErrno(std::string_view step, std::string_view file) {
  fail(step, file, std::strerror(errno));
}
