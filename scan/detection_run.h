// SPDX-License-Identifier: MIT
// One detection run: renaming the APK files, the loop over the archives and
// the removal of the scratch dex files. No Qt: the folder dialog is the
// app's (app/input_path.h), the log and the stopped-run box are reached
// through base/append_log.h and scan/run_stage.h.
#pragma once

#include <string>

#include "base/scratch_list.h"
#include "scan/scan_folder.h"

// The run on a chosen folder (a path of the file system's, base/folder.h):
// opens it (once, for the whole run), CheckZip,
// Traverse, DeleDex. A failure ends the run where it happens: the run's
// scratch dex files are deleted, then it is reported on standard error in
// one line, as far as standard error can be written, and, while the window
// is open, the stopped-run box says where the run stopped and why; nothing
// is appended about it.
void runDetection(const std::string& chosen);

// Renames every entry of the folder whose extension is ".apk" to its root
// followed by ".zip", never replacing an existing entry.
void CheckZip(const ScanFolder& wjpath);

// For every ".zip" entry of the folder, in listing order: DeleDex, the banner
// line, CheckAssets.
void Traverse(const ScanFolder& wjpath, ScratchList& scratch);

// Removes the files on the scratch list and empties it; nothing else is ever
// removed. A file that can't be removed stays on the list and ends the run.
void DeleDex(ScratchList& scratch);
