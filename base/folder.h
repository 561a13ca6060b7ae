// SPDX-License-Identifier: MIT
// A folder opened once and held by a handle until it goes, and the file
// steps on its entries. Each works relative to that handle, so the program
// acts on the folder it opened even when that is moved or renamed
// meanwhile, and never on what takes its old place.
//
// Names and paths are the platform's own bytes, never reencoded: on POSIX
// the bytes the file system holds, so that every entry is seen whatever its
// name; on Windows the UTF-16 names as WTF-8 (an unpaired surrogate
// survives). base/native_name.h turns one into text for the user.
//
// Failures: the steps that throw give a Failure "step: path: reason"; the
// others return false or an invalid file with errno saying why (the
// Windows files set errno from the system's error: EEXIST, ENOENT,
// EACCES...).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/native_handle.h"
#include "base/written_file.h"

// `folder` joined with `name` by '/' (which both platforms take), with no
// second '/' where `folder` ends in one.
std::string joinPath(const std::string& folder, const std::string& name);

class Folder {
 public:
  // Opens the folder `path` (a symbolic link to a folder is followed, once,
  // here); throws a Failure "step: named: reason" when it can't be opened
  // (`named` is `path` unless given).
  Folder(std::string path, std::string_view step);
  Folder(std::string path, std::string_view step, std::string_view named);
  Folder(Folder&&) = default;

  // The path as it was given, for messages.
  const std::string& path() const { return path_; }
  // The path of the entry `name`, for messages.
  std::string pathOf(const std::string& name) const { return joinPath(path_, name); }
  // For the platform files.
  NativeHandle::Raw handle() const { return handle_.get(); }
  // For the platform files: Windows: the folder's full \\?\ path, which
  // can't change while the handle (opened without FILE_SHARE_DELETE) holds
  // it; POSIX: empty.
  const std::string& heldPath() const { return heldPath_; }

 private:
  std::string path_;
  std::string heldPath_;
  NativeHandle handle_;
};

// The names of the folder's entries in the order the file system returns
// them, hidden ones included, "." and ".." left out. A folder removed while
// it is held fails with ENOENT's reason. Throws a Failure of the step
// "list folder" naming the folder's path.
std::vector<std::string> listFolder(const Folder& folder);

// Renames the entry `from` of the folder to `to`, failing when `to` exists:
// an existing entry is never replaced. POSIX: renameat2 with
// RENAME_NOREPLACE; where the file system lacks it, a hard link takes the
// new name, and where it lacks hard links too (exFAT, FAT), an empty
// placeholder of our own does, which the rename then replaces; each
// fallback runs with the scratch clean-up held (base/scratch_cleanup.h), so
// that a signal arriving meanwhile finds the entry under exactly one of its
// names and no placeholder. Windows: MoveFileEx without
// MOVEFILE_REPLACE_EXISTING is that step already. Throws a Failure of the
// step "rename" naming "from -> to".
void renameNoReplace(const Folder& folder, const std::string& from, const std::string& to);

// Creates the new file `name` in the folder, for reading and writing, where
// no entry of that name exists (a symbolic link included, which is never
// followed: POSIX O_EXCL|O_NOFOLLOW, Windows CREATE_NEW). An invalid file,
// with errno saying why (EEXIST where the name is taken), when it can't.
WrittenFile createNewFile(const Folder& folder, const std::string& name);

// Creates the new scratch file `name` as createNewFile does, for a file the
// program removes again. Windows: made so that the system deletes it once
// its last handle closes (FILE_FLAG_DELETE_ON_CLOSE, shared for reading and
// deletion), so that no end of the program leaves it behind; *keeper
// receives a second handle of the file that keeps it until removeEntry
// and the keeper's close. POSIX: createNewFile; *keeper stays no handle.
WrittenFile createScratchFile(const Folder& folder, const std::string& name, NativeHandle* keeper);

// Removes the file `name` of the folder (never a folder, never what a
// symbolic link points to); true when it is gone afterwards, also when it
// was gone already. False, with errno saying why, when it can't be removed.
bool removeEntry(const Folder& folder, const std::string& name);

// Renames the entry `from` to `to`, replacing a file that stands there
// (Windows: MOVEFILE_REPLACE_EXISTING). False, with errno saying why, when
// it can't be renamed.
bool renameReplacing(const Folder& folder, const std::string& from, const std::string& to);
