// SPDX-License-Identifier: MIT
// A scratch list: the files that the program writes for a while into one
// folder and removes again (a detection run's scratch dex files, start-up's
// temporary images), in the order they were created, named relative to the
// folder's handle. Each operation pairs the file call (base/folder.h) with
// the change of the list, with the clean-up held, so that an end's handler
// (base/scratch_cleanup.h), which removes the files of every live list,
// finds on the list exactly the files that exist. No platform code of its
// own.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/folder.h"
#include "base/scratch_cleanup.h"
#include "base/written_file.h"

struct ScratchFile {
  std::string name;     // in the folder
  std::string path;     // the folder as the user named it joined with the name, for messages
  NativeHandle keeper;  // Windows: keeps a file the system deletes at its last close
};

// A file that the list could not remove when it went, and why.
struct UnremovedFile {
  std::string path;    // as ScratchFile::path
  FailureKind kind;    // of the removal's error
  std::string reason;  // the error's text
};

class ScratchList {
 public:
  using const_iterator = std::deque<ScratchFile>::const_iterator;

  // Files of `folder`, which outlives the list and names them in messages.
  // What the list can't remove when it goes is added to `*unremoved`, when
  // given, which outlives the list.
  explicit ScratchList(const Folder& folder, std::vector<UnremovedFile>* unremoved = nullptr);
  // Removes the files still on the list, one attempt each (a run that
  // failed leaves them there); those that stay go to `unremoved`.
  ~ScratchList();
  ScratchList(const ScratchList&) = delete;
  ScratchList& operator=(const ScratchList&) = delete;

  // Creates the new file `name` in the folder for reading and writing and
  // puts it at the end of the list. Where an entry of that name exists (a
  // symbolic link included, which is never followed) or the file can't be
  // made, returns an invalid file, with errno saying why, and the list
  // stays. A file that is to be removed again (createScratchFile of
  // base/folder.h: on Windows the system deletes it whatever ends the
  // program); createNewToRename makes one that renameFirstTo keeps
  // (createNewFile: on Windows only the ends the program sees remove it).
  WrittenFile createNew(const std::string& name);
  WrittenFile createNewToRename(const std::string& name);
  // Removes the first file and takes it off the list; a file that is gone
  // already counts as removed. False, with errno saying why, when it can't
  // be removed: it then stays first on the list.
  bool removeFirst();
  // Renames the first file to `name` in the folder, replacing what is there,
  // and takes it off the list. False, with errno saying why, when it can't
  // be renamed: it then stays first on the list.
  bool renameFirstTo(const std::string& name);
  // Takes the first file off the list, whatever became of it.
  void dropFirst();

  const Folder& folder() const { return folder_; }
  bool empty() const { return files_.empty(); }
  std::size_t size() const { return files_.size(); }
  const ScratchFile& front() const { return files_.front(); }
  const ScratchFile& operator[](std::size_t i) const { return files_[i]; }
  const_iterator begin() const { return files_.begin(); }
  const_iterator end() const { return files_.end(); }

 private:
  void publish();
  WrittenFile add(const std::string& name, bool toRename);

  const Folder& folder_;
  std::vector<UnremovedFile>* unremoved_;
  std::deque<ScratchFile> files_;   // elements never move when others come or go
  std::vector<const char*> names_;  // their names' C strings, for the handlers
  std::size_t head_ = 0;            // files taken off the front that names_ still holds
  ScratchView view_;
  ScratchRegistration registration_{view_};
};
