// SPDX-License-Identifier: MIT
// A mapped file's constructors, the same on every platform: each opens and
// maps through the platform's MappedFile::open (mapped_file_posix.cpp,
// mapped_file_windows.cpp).
#include "base/mapped_file.h"

MappedFile::MappedFile(const std::string& path, const char* step) : path_(path), step_(step) {
  open(nullptr, path, Links::Follow);
}

MappedFile::MappedFile(const Folder& folder, const std::string& name, const std::string& path,
                       const char* step, Links links)
    : path_(path), step_(step) {
  open(&folder, name, links);
}
