// SPDX-License-Identifier: MIT
// The message box that tells the user a detection run has stopped early:
// where the run was (a rename, an archive, or the folder itself), that the
// archives after that point were not inspected, and the reason. The run
// keeps its place in a RunStage (scan/run_stage.h, which declares
// showStoppedRunBox for the core) as it goes; the header brings no Qt.
#pragma once

#include <string>

#include "scan/run_stage.h"

// The box's text: the stage in Chinese, then "原因：" and `reason`.
std::string stoppedRunText(const RunStage& stage, const std::string& reason);
