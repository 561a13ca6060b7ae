// SPDX-License-Identifier: MIT
// File-system steps on the scan folder, done with POSIX calls so that every
// entry is seen, whatever bytes its name holds. All of them throw a Failure
// naming the step, the path and the system's reason.
#pragma once

#include <string>
#include <vector>

#include "base/unique_fd.h"

// `folder` joined with `name` by '/'.
std::string joinPath(const std::string& folder, const std::string& name);

// The names of the folder's entries in the order the file system returns
// them, hidden ones included, "." and ".." left out.
std::vector<std::string> listFolder(const std::string& folder);

// Renames `from` to `to`, failing when `to` exists: the check and the rename
// are one atomic step, so an existing entry is never replaced. Where the file
// system lacks that rename, a hard link takes the new name; where it lacks
// hard links too (exFAT, FAT), an empty placeholder of our own does, which
// the rename then replaces.
void renameNoReplace(const std::string& from, const std::string& to);

// Creates the new file `path` for reading and writing. Where any entry of
// that name exists (a symbolic link included, which is never followed) it
// is left alone and the result holds no descriptor; other failures throw.
UniqueFd createNewFile(const std::string& path);
