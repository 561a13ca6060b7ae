// SPDX-License-Identifier: MIT
// The scratch list of a detection run: the paths of the scratch dex files
// written for the archive under inspection, in the order they were created.
// Besides the paths it keeps a plain array of their C strings, which a signal
// handler may read (base/termination_signals.h); every change is made with
// the termination signals held, so such a handler sees the list either
// before or after a change, never in between.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

class ScratchList {
 public:
  using const_iterator = std::deque<std::string>::const_iterator;

  ScratchList() = default;
  ScratchList(const ScratchList&) = delete;
  ScratchList& operator=(const ScratchList&) = delete;

  // Puts `path` at the end of the list.
  void push_back(std::string path);
  // Takes the first path off the list; constant time.
  void pop_front();
  void clear();

  bool empty() const { return paths_.empty(); }
  std::size_t size() const { return paths_.size(); }
  const std::string& front() const { return paths_.front(); }
  const std::string& back() const { return paths_.back(); }
  const std::string& operator[](std::size_t i) const { return paths_[i]; }
  const_iterator begin() const { return paths_.begin(); }
  const_iterator end() const { return paths_.end(); }

  // For a signal handler: the C strings of the paths, in list order, from
  // signalView()[0] to signalView()[size() - 1]. Valid until the next change.
  const char* const* signalView() const { return cPaths_.data() + head_; }

 private:
  std::deque<std::string> paths_;  // elements never move when others come or go
  std::vector<const char*> cPaths_;
  std::size_t head_ = 0;  // paths taken off the front that cPaths_ still holds
};
