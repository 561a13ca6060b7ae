// SPDX-License-Identifier: MIT
// A scratch list: the files that the program writes for a while into one
// folder and removes again (a detection run's scratch dex files, start-up's
// temporary images), in the order they were created, named relative to the
// folder's descriptor. Each operation pairs the file call with the change of
// the list, with the outside fatal signals held, so that a signal handler
// (base/fatal_signals.h), which removes the files of every live list, finds
// on the list exactly the files that exist.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "base/fatal_signals.h"
#include "base/unique_fd.h"

struct ScratchFile {
  std::string name;  // in the folder
  std::string path;  // the folder as the user named it joined with the name, for messages
};

class ScratchList {
 public:
  using const_iterator = std::deque<ScratchFile>::const_iterator;

  // Files of the folder open as `folderFd`, which outlives the list;
  // `folderPath` names that folder in messages.
  ScratchList(int folderFd, std::string folderPath);
  // Removes the files still on the list, one attempt each (a run that
  // failed leaves them there).
  ~ScratchList();
  ScratchList(const ScratchList&) = delete;
  ScratchList& operator=(const ScratchList&) = delete;

  // Creates the new file `name` in the folder for reading and writing and
  // puts it at the end of the list. Where an entry of that name exists (a
  // symbolic link included, which is never followed) or the file can't be
  // made, returns no descriptor, with errno saying why, and the list stays.
  UniqueFd createNew(const std::string& name);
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

  int folder() const { return view_.folderFd; }
  bool empty() const { return files_.empty(); }
  std::size_t size() const { return files_.size(); }
  const ScratchFile& front() const { return files_.front(); }
  const ScratchFile& operator[](std::size_t i) const { return files_[i]; }
  const_iterator begin() const { return files_.begin(); }
  const_iterator end() const { return files_.end(); }

 private:
  void publish();

  std::string folderPath_;
  std::deque<ScratchFile> files_;   // elements never move when others come or go
  std::vector<const char*> names_;  // their names' C strings, for the handlers
  std::size_t head_ = 0;            // files taken off the front that names_ still holds
  ScratchView view_;
  ScratchRegistration registration_{view_};
};
