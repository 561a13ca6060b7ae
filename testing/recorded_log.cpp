// SPDX-License-Identifier: MIT
// The core tests' AppendLog and showStoppedRunBox: recorders of what the
// core hands them.
#include "testing/recorded_log.h"

#include "base/append_log.h"

namespace {

// These globals hold everything the two recorders receive, so recordings and the hook carry over
// from one test to the next until clearRecordings() runs. The getters return references to them,
// so a later call changes what a caller holds.
std::string log;
std::vector<std::string> appends;
std::vector<RecordedStop> stops;
std::function<void(std::string_view)> appendHook;

}  // namespace

void AppendLog(std::string_view text) {
  log.append(text);
  appends.emplace_back(text);
  // Comes last, so a hook that reads recordedLog() already finds this text there.
  if (appendHook) appendHook(text);
}

void showStoppedRunBox(const RunStage& stage, const StopCause& cause) {
  stops.push_back({stage, cause});
}

const std::string& recordedLog() {
  return log;
}

const std::vector<std::string>& recordedAppends() {
  return appends;
}

const std::vector<RecordedStop>& recordedStops() {
  return stops;
}

void clearRecordings() {
  log.clear();
  appends.clear();
  stops.clear();
  appendHook = nullptr;
}

void onEachAppend(std::function<void(std::string_view)> hook) {
  appendHook = std::move(hook);
}
