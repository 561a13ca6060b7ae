// SPDX-License-Identifier: MIT
// The one operation through which the detection run and the dex scan write
// to the user: AppendLog. It declares nothing of the window.
#pragma once

#include <string_view>

// Inserts the UTF-8 `text` at the very end of the log pane without moving
// the view, then lets the window process all pending events. If those events
// closed the window, the window is destroyed here; every later call throws a
// Failure.
void AppendLog(std::string_view text);
