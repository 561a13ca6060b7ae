// SPDX-License-Identifier: MIT
// The bytes of one dex file as the string table reader reads them: where they
// lie, how many there are, the path that failures name, and the check that
// what was read there is still the file's. Built from a MappedFile, whose
// pages may vanish while it is read, or from bytes held in memory, which
// can't.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/mapped_file.h"

class DexBytes {
 public:
  // The whole mapped file; it must outlive the view. Implicit, so that a
  // MappedFile is passed wherever a DexBytes is taken.
  DexBytes(const MappedFile& file)
      : data_(file.data()), size_(file.size()), path_(file.path()), mapping_(&file) {}

  // `size` bytes at `data` that stay as they are while they are read; `path`
  // names them in failures. Both must outlive the view.
  DexBytes(const uint8_t* data, size_t size, std::string_view path)
      : data_(data), size_(size), path_(path) {}

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  std::string_view path() const { return path_; }

  // For a mapped file, MappedFile::requireIntact: a Failure when a page of it
  // has vanished since it was opened. Bytes in memory are always intact.
  void requireIntact() const {
    if (mapping_ != nullptr) mapping_->requireIntact();
  }

 private:
  const uint8_t* data_;
  size_t size_;
  std::string_view path_;
  const MappedFile* mapping_ = nullptr;
};
