// SPDX-License-Identifier: MIT
// The scan folder of a detection run, held by its handle from the first
// listing to the last clean-up: a Folder (base/folder.h) that fails to open
// with the step "list folder". listFolder, renameNoReplace and joinPath,
// which the run uses on it, are base/folder.h's.
#pragma once

#include <string>
#include <utility>

#include "base/folder.h"

class ScanFolder : public Folder {
 public:
  // Opens the folder `path` (a symbolic link to a folder is followed, once,
  // here); a Failure of the step "list folder" when it can't be opened.
  explicit ScanFolder(std::string path) : Folder(std::move(path), "list folder") {}
};
