// SPDX-License-Identifier: MIT
// Where a detection run is, and the one thing the run asks of the window
// when a failure stops it: the stopped-run box. Declared here, in the core,
// and defined by the program's window (app/stopped_run_box.cpp); the core's
// tests define it as a recorder (testing/recorded_log.cpp).
#pragma once

#include <string>

// Where a run is. The run sets it before each rename and each archive.
struct RunStage {
  enum Kind { Folder, Rename, Archive };
  Kind kind = Folder;
  std::string name;    // the archive, or the entry being renamed
  std::string target;  // the rename's new name
};

// Opens the warning box "检测已停止" over the main window, window-modal, and
// returns at once; the box deletes itself when closed. Nothing opens when
// the window is gone or hidden (it was closed during the run).
void showStoppedRunBox(const RunStage& stage, const std::string& reason);
