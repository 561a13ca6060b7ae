// SPDX-License-Identifier: MIT
// The message box that tells the user a detection run has stopped early:
// where the run was (a rename, an archive, or the folder itself), that the
// archives after that point were not inspected, and the reason. The run
// keeps its place in a RunStage as it goes; the header brings no Qt.
#pragma once

#include <string>

// Where a run is. The run sets it before each rename and each archive.
struct RunStage {
  enum Kind { Folder, Rename, Archive };
  Kind kind = Folder;
  std::string name;    // the archive, or the entry being renamed
  std::string target;  // the rename's new name
};

// The box's text: the stage in Chinese, then "原因：" and `reason`.
std::string stoppedRunText(const RunStage& stage, const std::string& reason);

// Opens the warning box "检测已停止" over the main window, window-modal, and
// returns at once; the box deletes itself when closed. Nothing opens when
// the window is gone or hidden (it was closed during the run).
void showStoppedRunBox(const RunStage& stage, const std::string& reason);
