// SPDX-License-Identifier: MIT
// The detect button's handler: the folder dialog, then the run.
#pragma once

// Handler of the detect button: asks for a folder and runs a detection on
// it (runDetection of scan/detection_run.h), with the window busy meanwhile.
// A press while a run is in progress (it arrives inside one of the run's
// appends) is ignored.
void InputPath();
