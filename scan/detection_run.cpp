// SPDX-License-Identifier: MIT
// A detection run: one run over the folder held open from start to end, and
// where a failure ends it (clean-up, then the report, then the box that
// tells the user).
#include "scan/detection_run.h"

#include <cstdio>
#include <exception>

#include "base/append_log.h"
#include "base/failure.h"
#include "scan/banner_line.h"
#include "scan/check_assets.h"
#include "scan/extension_rule.h"
#include "scan/run_stage.h"
#include "scan/scan_folder.h"

namespace {

// Where the current run is, for the stopped-run box.
RunStage stage;

// Best effort: standard error may be a pipe that nobody reads any more (the
// write then fails; see makeWriteFailuresErrors in main).
void reportFailure(const char* what) {
  std::fprintf(stderr, "velquist: detection ended: %s\n", what);
  std::fflush(stderr);
}

}  // namespace

void runDetection(const std::string& chosen) {
  stage = {};
  try {
    const ScanFolder wjpath(chosen);
    // Declared after the folder, so it goes first: on a failure it removes
    // the files still on it before the report below.
    ScratchList scratch(wjpath);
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
