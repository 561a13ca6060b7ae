// SPDX-License-Identifier: MIT
// The detect button's run: the folder dialog, one run over the folder held
// open from start to end, and where a failure ends it (clean-up, then the
// report, then the box that tells the user).
#include "scan/detection_run.h"

#include <QFile>
#include <QFileDialog>
#include <cstdio>
#include <exception>

#include "app/append_log.h"
#include "app/main_window.h"
#include "app/run_indicator.h"
#include "app/stopped_run_box.h"
#include "base/failure.h"
#include "scan/banner_line.h"
#include "scan/check_assets.h"
#include "scan/extension_rule.h"
#include "scan/scan_folder.h"

namespace {

bool runInProgress = false;

// Where the current run is, for the stopped-run box.
RunStage stage;

// Best effort: standard error may be a pipe that nobody reads any more (the
// write then fails; see takeSigpipeFromOwnWrites in main).
void reportFailure(const char* what) {
  std::fprintf(stderr, "velquist: detection ended: %s\n", what);
  std::fflush(stderr);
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

void runDetection(const std::string& chosen) {
  stage = {};
  try {
    const ScanFolder wjpath(chosen);
    // Declared after the folder, so it goes first: on a failure it removes
    // the files still on it before the report below.
    ScratchList scratch(wjpath.fd(), wjpath.path());
    CheckZip(wjpath);
    stage = {};
    Traverse(wjpath, scratch);
    DeleDex(scratch);
  } catch (const std::exception& e) {
    reportFailure(e.what());
    showStoppedRunBox(stage, e.what());
  }
}

void CheckZip(const ScanFolder& wjpath) {
  for (const std::string& name : listFolder(wjpath)) {
    if (extensionOf(name) != ".apk") continue;
    const std::string zipName = std::string(rootOf(name)) + ".zip";
    stage = {RunStage::Rename, name, zipName};
    renameNoReplace(wjpath, name, zipName);
  }
}

void Traverse(const ScanFolder& wjpath, ScratchList& scratch) {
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
    if (!scratch.removeFirst()) failErrno("delete scratch dex file", scratch.front().path);
  }
}
