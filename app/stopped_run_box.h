// SPDX-License-Identifier: MIT
// The message box that tells the user a detection run has stopped early:
// where the run was (a rename, an archive, or the folder itself), what it
// had done and what it had not, the reason in plain words and the
// technical message below it. The run keeps its place in a RunStage
// (scan/run_stage.h, which declares showStoppedRunBox for the core) as it
// goes; the header brings no Qt.
#pragma once

#include <string>

#include "scan/run_stage.h"

// The box's text, plain text, every name whole (escaped and isolated).
std::string stoppedRunText(const RunStage& stage, const StopCause& cause);
