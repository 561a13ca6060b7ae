// SPDX-License-Identifier: MIT
// The session's end on POSIX systems: it comes as a signal (SIGHUP, SIGTERM),
// which base/scratch_cleanup_posix.cpp handles; the window has nothing to
// watch.
#include "app/session_end.h"

void watchSessionEnd() {}
