// SPDX-License-Identifier: MIT
// The one operation through which the detection run and the dex scan write
// to the user: AppendLog. Declared here, in the core, and defined by the
// program's window (app/log_pane.cpp); the core's tests define it as a
// recorder of the lines (testing/recorded_log.cpp). It declares nothing of
// the window.
#pragma once

#include <string_view>

// Inserts the UTF-8 `text` at the very end of the log pane without moving
// the view, then lets the window process all pending events. If those events
// closed the window, the window is destroyed here; every later call throws a
// Failure.
void AppendLog(std::string_view text);
