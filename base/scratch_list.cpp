// SPDX-License-Identifier: MIT
// The scratch list's operations: each file call and its list change in one
// step as the handlers of the program's ends see it.
#include "base/scratch_list.h"

#include <cerrno>
#include <cstring>

ScratchList::ScratchList(const Folder& folder, std::vector<UnremovedFile>* unremoved)
    : folder_(folder), unremoved_(unremoved) {
  view_.folder = folder.handle();
  view_.folderPath = folder.heldPath().c_str();
}

ScratchList::~ScratchList() {
  while (!empty()) {
    if (removeFirst()) continue;
    const int error = errno;
    if (unremoved_ != nullptr) {
      unremoved_->push_back({front().path, failureKindOfErrno(error), std::strerror(error)});
    }
    dropFirst();
  }
}

// What the handlers see, once the list has changed; called with the
// clean-up held.
void ScratchList::publish() {
  view_.names = names_.data() + head_;
  view_.count = files_.size();
}

WrittenFile ScratchList::createNew(const std::string& name) {
  return add(name, false);
}

WrittenFile ScratchList::createNewToRename(const std::string& name) {
  return add(name, true);
}

WrittenFile ScratchList::add(const std::string& name, bool toRename) {
  const ScratchCleanupHeld held;
  // Room first: once the file exists, its name goes on the list too.
  if (names_.size() == names_.capacity()) names_.reserve(2 * names_.size() + 16);
  NativeHandle keeper;
  WrittenFile file =
      toRename ? createNewFile(folder_, name) : createScratchFile(folder_, name, &keeper);
  if (!file.valid()) return file;
  files_.push_back({name, folder_.pathOf(name), std::move(keeper)});
  names_.push_back(files_.back().name.c_str());
  publish();
  return file;
}

bool ScratchList::removeFirst() {
  const ScratchCleanupHeld held;
  if (!removeEntry(folder_, files_.front().name)) return false;
  dropFirst();
  return true;
}

bool ScratchList::renameFirstTo(const std::string& name) {
  const ScratchCleanupHeld held;
  if (!renameReplacing(folder_, files_.front().name, name)) return false;
  dropFirst();
  return true;
}

void ScratchList::dropFirst() {
  const ScratchCleanupHeld held;
  files_.pop_front();
  ++head_;
  if (files_.empty()) {
    names_.clear();
    head_ = 0;
  }
  publish();
}
