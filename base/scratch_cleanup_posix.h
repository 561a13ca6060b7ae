// SPDX-License-Identifier: MIT
// What the POSIX files share of the fatal signals' handlers
// (scratch_cleanup_posix.cpp) beyond base/scratch_cleanup.h.
#pragma once

// For the whole process from this call on: a SIGPIPE that the kernel raises
// for a write of this process (to a pipe or socket nobody reads) is ignored,
// so the write fails with EPIPE and the program goes on; a SIGPIPE that
// another process sends ends the program by its default action, after
// removing the files of the registered views. Where SIGPIPE is ignored
// already it stays ignored. base/process_startup.h's
// makeWriteFailuresErrors() calls it.
void takeSigpipeFromOwnWrites();
