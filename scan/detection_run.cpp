// SPDX-License-Identifier: MIT
// A detection run: one run over the folder held open from start to end, and
// where a failure ends it (clean-up, then the report, then the box that
// tells the user).
#include "scan/detection_run.h"

#include <exception>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "base/append_log.h"
#include "base/escaped_text.h"
#include "base/failure.h"
#include "base/standard_error.h"
#include "scan/banner_line.h"
#include "scan/check_assets.h"
#include "scan/extension_rule.h"
#include "scan/run_stage.h"
#include "scan/scan_folder.h"

namespace {

// Where the current run is, for the stopped-run box.
RunStage stage;

// One line, whatever the message and the names hold, written without
// waiting: standard error may be a pipe that nobody reads any more (the
// write then fails; see makeWriteFailuresErrors in main) or that nobody
// empties. It names the scratch files left behind, each with its reason.
// False when not all of it was written.
bool reportFailure(const char* what, const std::vector<UnremovedFile>& unremoved) {
  std::string line = "velquist: detection ended: " + escapeControls(what);
  for (size_t i = 0; i < unremoved.size(); ++i) {
    line += i == 0 ? "; scratch files left, to be removed by hand: " : ", ";
    line += escapeControls(unremoved[i].path) + " (" + unremoved[i].reason + ")";
  }
  return writeStandardError(line + "\n");
}

FailureKind kindOf(const std::exception& e) {
  if (const auto* failure = dynamic_cast<const Failure*>(&e)) return failure->kind();
  if (dynamic_cast<const std::bad_alloc*>(&e)) return FailureKind::NoMemory;
  return FailureKind::Other;
}

}  // namespace

void runDetection(const std::string& chosen) {
  stage = {};
  std::vector<UnremovedFile> unremoved;
  try {
    const ScanFolder wjpath(chosen);
    // Declared after the folder, so it goes first: on a failure it removes
    // the files still on it before the report below, which names those it
    // can't remove.
    ScratchList scratch(wjpath, &unremoved);
    CheckZip(wjpath);
    stage.kind = RunStage::Folder;  // the renames done stay on it
    Traverse(wjpath, scratch);
    DeleDex(scratch);
  } catch (const std::exception& e) {
    const bool reported = reportFailure(e.what(), unremoved);
    showStoppedRunBox(stage, {kindOf(e), e.what(), !reported, std::move(unremoved)});
  }
}

void CheckZip(const ScanFolder& wjpath) {
  for (const std::string& name : listFolder(wjpath)) {
    if (extensionOf(name) != ".apk") continue;
    const std::string zipName = std::string(rootOf(name)) + ".zip";
    stage.kind = RunStage::Rename;
    stage.name = name;
    stage.target = zipName;
    renameNoReplace(wjpath, name, zipName);
    stage.renamed.emplace_back(name, zipName);
  }
}

void Traverse(const ScanFolder& wjpath, ScratchList& scratch) {
  std::vector<std::string>& archives = stage.archives;
  for (std::string& name : listFolder(wjpath)) {
    if (extensionOf(name) == ".zip") archives.push_back(std::move(name));
  }
  for (size_t at = 0; at < archives.size(); ++at) {
    const std::string& name = archives[at];
    stage.kind = RunStage::Archive;
    stage.name = name;
    stage.at = at;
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
