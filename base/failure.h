// SPDX-License-Identifier: MIT
// Failures of a detection run and of start-up. Every step that can fail
// throws a Failure whose message names the step, the file and the system's
// reason. During a run the detect button's handler catches it, ends the run
// and writes the message to standard error; at start-up (writing the carried
// images) main() catches it, reports it and exits with status 1.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "step: file: reason"
[[noreturn]] void fail(std::string_view step, std::string_view file, std::string_view reason);

// Like fail(), with the text of the current errno as the reason.
[[noreturn]] void failErrno(std::string_view step, std::string_view file);
