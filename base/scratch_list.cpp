// SPDX-License-Identifier: MIT
// The scratch list's operations: each file call and its list change in one
// step as the fatal signal handlers see it.
#include "base/scratch_list.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

ScratchList::ScratchList(int folderFd, std::string folderPath)
    : folderPath_(std::move(folderPath)) {
  view_.folderFd = folderFd;
}

ScratchList::~ScratchList() {
  while (!empty()) {
    if (!removeFirst()) dropFirst();
  }
}

// What the handlers see, once the list has changed; called with the
// signals held.
void ScratchList::publish() {
  view_.names = names_.data() + head_;
  view_.count = files_.size();
}

UniqueFd ScratchList::createNew(const std::string& name) {
  const FatalSignalsHeld held;
  // Room first: once the file exists, its name goes on the list too.
  if (names_.size() == names_.capacity()) names_.reserve(2 * names_.size() + 16);
  UniqueFd fd(
      ::openat(folder(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd.valid()) return fd;
  std::string path = folderPath_;
  if (path.empty() || path.back() != '/') path += '/';
  files_.push_back({name, path + name});
  names_.push_back(files_.back().name.c_str());
  publish();
  return fd;
}

bool ScratchList::removeFirst() {
  const FatalSignalsHeld held;
  if (::unlinkat(folder(), files_.front().name.c_str(), 0) != 0 && errno != ENOENT) return false;
  dropFirst();
  return true;
}

bool ScratchList::renameFirstTo(const std::string& name) {
  const FatalSignalsHeld held;
  if (::renameat(folder(), files_.front().name.c_str(), folder(), name.c_str()) != 0) return false;
  dropFirst();
  return true;
}

void ScratchList::dropFirst() {
  const FatalSignalsHeld held;
  files_.pop_front();
  ++head_;
  if (files_.empty()) {
    names_.clear();
    head_ = 0;
  }
  publish();
}
