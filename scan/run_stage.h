// SPDX-License-Identifier: MIT
// Where a detection run is, and the one thing the run asks of the window
// when a failure stops it: the stopped-run box. Declared here, in the core,
// and defined by the program's window (app/stopped_run_box.cpp); the core's
// tests define it as a recorder (testing/recorded_log.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "base/scratch_list.h"

// Where a run is. The run sets it before each rename and each archive.
struct RunStage {
  enum Kind { Folder, Rename, Archive };
  Kind kind = Folder;
  std::string name;    // the archive, or the entry being renamed
  std::string target;  // the rename's new name
  // The entries this run renamed, old and new name, in order.
  std::vector<std::pair<std::string, std::string>> renamed;
  // The folder's archives in the order they are inspected; `name` is
  // archives[at].
  std::vector<std::string> archives;
  size_t at = 0;
};

// Why the run stopped.
struct StopCause {
  FailureKind kind = FailureKind::Other;
  std::string message;     // the failure's message, as on standard error
  bool reportCut = false;  // standard error did not take the whole report
  // The run's scratch files that could not be removed after the failure,
  // which the user has to remove.
  std::vector<UnremovedFile> unremoved;
};

// Opens the warning box "检测已停止" over the main window, window-modal, and
// returns at once; the box deletes itself when closed. Long names and a long
// message are shortened in the middle, so that the box fits on the screen.
// Nothing opens when the window is gone or hidden (it was closed during the
// run).
void showStoppedRunBox(const RunStage& stage, const StopCause& cause);
