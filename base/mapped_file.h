// SPDX-License-Identifier: MIT
// Read-only view of a whole regular file, mapped into memory. The mapping and
// the descriptor are released when the MappedFile goes out of scope, on every
// path. Readers see the file as the byte range [data(), data() + size()).
//
// The view does not depend on the file keeping its size: a page that the
// file no longer backs (another program cut the file short, or its USB stick
// or network share went away) reads as zeros instead of killing the program
// with SIGBUS, and from then on requireIntact() fails. Readers call it before
// they act on what they read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/unique_fd.h"

class MappedFile {
 public:
  // Opens and maps `path`; throws a Failure naming `step` when the file can't
  // be opened, isn't a regular file or can't be mapped. An empty file gives
  // an empty view.
  MappedFile(const std::string& path, const char* step);
  // The same for the file `name` of the folder open as `folderFd`, named
  // `path` in failures; `openFlags` are added to the open's (O_NOFOLLOW for
  // a file that must not be a symbolic link).
  MappedFile(int folderFd, const std::string& name, const std::string& path, const char* step,
             int openFlags = 0);
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  const std::string& path() const { return path_; }

  // Throws a Failure naming the step when a page of the view has vanished
  // since the file was opened, so that what was read there was not the
  // file's. A load of one flag.
  void requireIntact() const;

 private:
  std::string path_;
  const char* step_;
  UniqueFd fd_;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  void* mapping_ = nullptr;
  int guardSlot_ = -1;
};
