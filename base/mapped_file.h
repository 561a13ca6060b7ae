// SPDX-License-Identifier: MIT
// Read-only view of a whole regular file, mapped into memory. The mapping and
// the handle are released when the MappedFile goes out of scope, on every
// path. Readers see the file as the byte range [data(), data() + size()).
//
// The view does not depend on the file keeping its size: a page that the
// file no longer backs (another program cut the file short, or its USB stick
// or network share went away) reads as zeros instead of killing the program
// (POSIX: with SIGBUS; Windows: with EXCEPTION_IN_PAGE_ERROR), and from then
// on requireIntact() fails. Readers call it before they act on what they
// read. Never pass mapped bytes to a system call (a write from a vanished
// page fails and raises no flag): copy them through a buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/folder.h"
#include "base/native_handle.h"

class MappedFile {
 public:
  // Whether the file may be reached through a symbolic link.
  enum class Links { Follow, Refuse };

  // Opens and maps `path`; throws a Failure naming `step` when the file can't
  // be opened, isn't a regular file ("is a folder, not a file", "not a
  // regular file (a device)", "... (a FIFO)", "... (a socket)") or can't be
  // mapped. What is not a regular file is refused before anything opens it
  // for reading: no device's driver runs, no FIFO makes it wait. An empty
  // file gives an empty view.
  MappedFile(const std::string& path, const char* step);
  // The same for the file `name` of `folder`, named `path` in failures;
  // Links::Refuse for a file that must not be a symbolic link.
  MappedFile(const Folder& folder, const std::string& name, const std::string& path,
             const char* step, Links links = Links::Follow);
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
  // Opens `name` in `folder` (nullptr: `name` is a path) and maps it.
  void open(const Folder* folder, const std::string& name, Links links);

  std::string path_;
  const char* step_;
  NativeHandle file_;
  NativeHandle section_;  // Windows: the file mapping object; unused on POSIX
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  void* mapping_ = nullptr;
  int guardSlot_ = -1;  // the mapping's slot in the guard of vanished pages
};
