// SPDX-License-Identifier: MIT
// The detect button's run: the folder dialog, one run over the folder held
// open from start to end, and where a failure ends it (clean-up, then the
// report).
#include "scan/detection_run.h"

#include <QFile>
#include <QFileDialog>
#include <cstdio>
#include <exception>

#include "app/log_pane.h"
#include "app/run_indicator.h"
#include "base/failure.h"
#include "scan/banner_line.h"
#include "scan/check_assets.h"
#include "scan/extension_rule.h"
#include "scan/scan_folder.h"

namespace {

bool runInProgress = false;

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
  const RunIndicator busy;
  runDetection(QFile::encodeName(chosen).toStdString());
}

void runDetection(const std::string& chosen) {
  try {
    const ScanFolder wjpath(chosen);
    // Declared after the folder, so it goes first: on a failure it removes
    // the files still on it before the report below.
    ScratchList scratch(wjpath.fd(), wjpath.path());
    CheckZip(wjpath);
    Traverse(wjpath, scratch);
    DeleDex(scratch);
  } catch (const std::exception& e) {
    reportFailure(e.what());
  }
}

void CheckZip(const ScanFolder& wjpath) {
  for (const std::string& name : listFolder(wjpath)) {
    if (extensionOf(name) != ".apk") continue;
    renameNoReplace(wjpath, name, std::string(rootOf(name)) + ".zip");
  }
}

void Traverse(const ScanFolder& wjpath, ScratchList& scratch) {
  for (const std::string& name : listFolder(wjpath)) {
    if (extensionOf(name) != ".zip") continue;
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
