// SPDX-License-Identifier: MIT
// Building the "step: file: reason" messages of failures, the reason taken
// from errno where the system gave one.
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
