// SPDX-License-Identifier: MIT
// Changing the scratch list with the termination signals held.
#include "base/scratch_list.h"

#include "base/termination_signals.h"

void ScratchList::push_back(std::string path) {
  const TerminationSignalsHeld held;
  // Room first: once the path is on the list, its C string goes on too.
  if (cPaths_.size() == cPaths_.capacity()) cPaths_.reserve(2 * cPaths_.size() + 16);
  paths_.push_back(std::move(path));
  cPaths_.push_back(paths_.back().c_str());
}

void ScratchList::pop_front() {
  const TerminationSignalsHeld held;
  paths_.pop_front();
  ++head_;
  if (paths_.empty()) {
    cPaths_.clear();
    head_ = 0;
  }
}

void ScratchList::clear() {
  const TerminationSignalsHeld held;
  paths_.clear();
  cPaths_.clear();
  head_ = 0;
}
