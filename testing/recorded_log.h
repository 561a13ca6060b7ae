// SPDX-License-Identifier: MIT
// What the core's tests see of the user's side: the texts the core handed
// to AppendLog and the stopped-run boxes it asked for, recorded in order by
// this binary's own definitions of AppendLog and showStoppedRunBox (the
// program's are the window's, app/log_pane.cpp and app/stopped_run_box.cpp).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "scan/run_stage.h"

struct RecordedStop {
  RunStage stage;
  StopCause cause;
};

// Every text appended since the last clearRecordings(), joined.
const std::string& recordedLog();
// Every text appended since the last clearRecordings(), one per call.
const std::vector<std::string>& recordedAppends();
// Every stopped-run box asked for since the last clearRecordings().
const std::vector<RecordedStop>& recordedStops();
// Clears the recordings and the hook below.
void clearRecordings();
// Calls `hook` with each text appended from now on, after recording it: a
// test's way to act at a given point of a run.
void onEachAppend(std::function<void(std::string_view)> hook);
