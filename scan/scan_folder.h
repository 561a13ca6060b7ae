// SPDX-License-Identifier: MIT
// The scan folder of a detection run, held by a descriptor from the first
// listing to the last clean-up, and the file-system steps on it: each works
// relative to that descriptor, so a run acts on the folder the user chose
// even when it is moved or renamed meanwhile, and never on what takes its
// old place. POSIX calls, so that every entry is seen whatever bytes its
// name holds. Every step throws a Failure naming the step, the path as the
// user chose it and the system's reason.
#pragma once

#include <string>
#include <vector>

#include "base/unique_fd.h"

// `folder` joined with `name` by '/'.
std::string joinPath(const std::string& folder, const std::string& name);

class ScanFolder {
 public:
  // Opens the folder `path` (a symbolic link to a folder is followed, once,
  // here); a Failure of the step "list folder" when it can't be opened.
  explicit ScanFolder(std::string path);

  int fd() const { return fd_.get(); }
  // The path as the user chose it.
  const std::string& path() const { return path_; }
  // The path of the entry `name`, for messages.
  std::string pathOf(const std::string& name) const { return joinPath(path_, name); }

 private:
  std::string path_;
  UniqueFd fd_;
};

// The names of the folder's entries in the order the file system returns
// them, hidden ones included, "." and ".." left out.
std::vector<std::string> listFolder(const ScanFolder& folder);

// Renames the entry `from` of the folder to `to`, failing when `to` exists:
// the check and the rename are one atomic step, so an existing entry is
// never replaced. Where the file system lacks that rename, a hard link takes
// the new name; where it lacks hard links too (exFAT, FAT), an empty
// placeholder of our own does, which the rename then replaces. Each fallback
// runs with the outside fatal signals held, so that one arriving meanwhile
// finds the entry under exactly one of its names and no placeholder.
void renameNoReplace(const ScanFolder& folder, const std::string& from, const std::string& to);
