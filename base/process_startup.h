// SPDX-License-Identifier: MIT
// What start-up (app/main.cpp, app/carried_images.cpp) asks of the process
// as a whole: how failed writes end, a deadline for reaching the window
// system, ending at once with a report, and the process's id.
#pragma once

#include <string_view>

// For the whole process from this call on: a write past the file-size limit
// or to a pipe that nobody reads fails, and its caller sees the failure,
// instead of the program ending. POSIX: SIGXFSZ ignored; a SIGPIPE the
// kernel raises for the program's own write is ignored, while one that
// another process sends still ends the program (after the scratch clean-up
// of base/scratch_cleanup.h). Windows: writes fail that way already.
void makeWriteFailuresErrors();

// Calls `expired` once `seconds` have passed, unless disarmStartupDeadline()
// came first. `expired` must end the process and may call only what a POSIX
// signal handler may (endAtOnce below): POSIX calls it from SIGALRM's
// handler; Windows from a timer's thread. One deadline at a time.
void armStartupDeadline(unsigned seconds, void (*expired)());

// Cancels the deadline; POSIX: SIGALRM's action is the default again.
void disarmStartupDeadline();

// Writes `report` to standard error as far as it goes without waiting
// (base/standard_error.h) and ends the process at
// once with `status`: no exit handlers, no flushing of streams. Safe in a
// POSIX signal handler; `report` must be ready beforehand.
[[noreturn]] void endAtOnce(std::string_view report, int status);

// The id of this process, for file names no other running copy uses.
unsigned long processId();
