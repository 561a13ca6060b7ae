// SPDX-License-Identifier: MIT
// InputPath, CheckZip, Traverse and DeleDex.
#include "scan/detection_run.h"

#include <unistd.h>

#include <QFile>
#include <QFileDialog>
#include <cerrno>
#include <cstdio>
#include <exception>

#include "app/append_log.h"
#include "app/main_window.h"
#include "app/run_indicator.h"
#include "app/stopped_run_box.h"
#include "base/failure.h"
#include "base/termination_signals.h"
#include "scan/banner_line.h"
#include "scan/check_assets.h"
#include "scan/extension_rule.h"
#include "scan/scan_folder.h"

namespace {

bool runInProgress = false;

// Where the current run is, for the stopped-run box.
RunStage stage;

// After a failure: one more attempt at each scratch file, then the list is
// emptied whatever the outcome.
void removeScratchQuietly(ScratchList& scratch) {
  while (!scratch.empty()) {
    const TerminationSignalsHeld held;  // a signal now removes only what is still there
    ::unlink(scratch.front().c_str());
    scratch.pop_front();
  }
}

}  // namespace

void InputPath() {
  if (runInProgress) return;
  runInProgress = true;
  struct Reset {
    ~Reset() { runInProgress = false; }
  } reset;
  const QString chosen = QFileDialog::getExistingDirectory(root);
  if (chosen.isEmpty()) return;
  const RunIndicator busy(Button1);
  runDetection(QFile::encodeName(chosen).toStdString());
}

void runDetection(const std::string& wjpath) {
  ScratchList scratch;
  const RemoveScratchOnTermination onSignal(scratch);
  stage = {};
  try {
    CheckZip(wjpath);
    stage = {};
    Traverse(wjpath, scratch);
    DeleDex(scratch);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velquist: detection ended: %s\n", e.what());
    std::fflush(stderr);
    removeScratchQuietly(scratch);
    showStoppedRunBox(stage, e.what());
  }
}

void CheckZip(const std::string& wjpath) {
  for (const std::string& name : listFolder(wjpath)) {
    if (extensionOf(name) != ".apk") continue;
    const std::string zipName = std::string(rootOf(name)) + ".zip";
    stage = {RunStage::Rename, name, zipName};
    renameNoReplace(joinPath(wjpath, name), joinPath(wjpath, zipName));
  }
}

void Traverse(const std::string& wjpath, ScratchList& scratch) {
  for (const std::string& name : listFolder(wjpath)) {
    if (extensionOf(name) != ".zip") continue;
    stage = {RunStage::Archive, name, {}};
    DeleDex(scratch);
    AppendLog(bannerLine(rootOf(name)));
    CheckAssets(name, wjpath, scratch);
  }
}

void DeleDex(ScratchList& scratch) {
  while (!scratch.empty()) {
    // Removed and taken off the list in one step, as a signal handler sees it.
    const TerminationSignalsHeld held;
    const std::string& path = scratch.front();
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) failErrno("delete scratch dex file", path);
    scratch.pop_front();
  }
}
