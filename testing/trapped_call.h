// SPDX-License-Identifier: MIT
// Test fixture: a forked child whose system calls the test steers through a
// seccomp filter. Some calls fail at once with a chosen errno (as they fail
// on exFAT through FUSE); the first of the trapped calls waits for the test's
// supervisor, which either fails it or sends the child a signal while it
// waits and then lets it go on once the signal has stayed pending (held by
// the child) for a while.
#pragma once

#include <functional>
#include <vector>

struct FailingCall {
  long nr;
  int error;
};

struct CallTrap {
  std::vector<FailingCall> failing;
  std::vector<long> trapped;  // the first call of one of these waits
  long minFirstArgument = 0;  // only trapped calls whose first argument is at least this
  int signal = 0;             // sent while the first trapped call waits, or
  int error = 0;              // the error the first trapped call fails with
};

// Runs `body` in a child under `trap` and returns its wait status; a body
// that returns ends the child with status 0, one that throws with status 2.
// Status 3: the filter could not be installed.
int inTrappedChild(const CallTrap& trap, const std::function<void()>& body);
