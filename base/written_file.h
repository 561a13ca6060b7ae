// SPDX-License-Identifier: MIT
// A file the program writes (a scratch dex file, a temporary image), from
// its creation (createNewFile of base/folder.h) to its close: every byte
// written, on disk before it counts, and the close's outcome seen. Closed
// when the holder goes, whatever became of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/native_handle.h"

class WrittenFile {
 public:
  WrittenFile() = default;
  // Takes over an open handle of a file opened for writing.
  explicit WrittenFile(NativeHandle handle) : handle_(std::move(handle)) {}

  bool valid() const { return handle_.valid(); }

  // Writes all `n` bytes at `p` at the file's current end, taking as many
  // system writes as that needs (an interrupted one is taken again). Throws
  // a Failure "step: path: reason" when the system refuses (a full disk,
  // the file-size limit: POSIX ignores SIGXFSZ for that, see
  // base/process_startup.h) or writes nothing. `p` must not point into a
  // mapped file (base/mapped_file.h): copy such bytes through a buffer.
  void writeAll(const uint8_t* p, size_t n, std::string_view step, std::string_view path) const;

  // Puts what was written on the disk (POSIX fsync, Windows
  // FlushFileBuffers); false, with errno saying why, when that fails.
  bool flushToDisk() const;

  // Closes the file; false, with errno saying why, when the system reports
  // a failure of the close (a delayed write error). Closed either way.
  bool close() { return handle_.close(); }

 private:
  NativeHandle handle_;
};
