// SPDX-License-Identifier: MIT
// The message box that tells the user a detection run has stopped early:
// where the run was (a rename, an archive, or the folder itself), what it
// had done and what it had not, the reason in plain words and the
// technical message below it. The run keeps its place in a RunStage as it
// goes; the header brings no Qt.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "base/failure.h"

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
};

// The box's text, plain text, every name whole (escaped and isolated).
std::string stoppedRunText(const RunStage& stage, const StopCause& cause);

// Opens the warning box "检测已停止" over the main window, window-modal, and
// returns at once; the box deletes itself when closed. Long names and a long
// message are shortened in the middle, so that the box fits on the screen.
// Nothing opens when the window is gone or hidden (it was closed during the
// run).
void showStoppedRunBox(const RunStage& stage, const StopCause& cause);
