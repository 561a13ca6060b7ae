// SPDX-License-Identifier: MIT
// The end of the user's session (log-off, shut-down, restart) as the window
// sees it. Windows asks each program's windows with WM_QUERYENDSESSION, then
// tells them with WM_ENDSESSION, and may end the process as soon as it has
// answered (session_end_windows.cpp); POSIX sessions end a program with a
// signal, which base/scratch_cleanup_posix.cpp handles, so the POSIX watcher
// does nothing (session_end_posix.cpp).
#pragma once

// Watches, for the rest of the program, for the session's end: when it
// comes during a run, `root` is closed as a close request closes it, so that
// the run stops at its next append as it does when the user closes the
// window (its scratch files removed, no further rename) and the program
// ends. Called once, after the window is built.
void watchSessionEnd();
