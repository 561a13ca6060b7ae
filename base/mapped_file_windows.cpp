// SPDX-License-Identifier: MIT
// Opening and mapping a file for reading, by path or in a folder, with the
// guard of vanished pages (vanished_pages_windows.cpp). The file is shared
// for reading, writing and deletion, as POSIX shares every file: a scratch
// dex file is open for writing and deletion by the handle that made it.
#include <windows.h>

#include "base/failure.h"
#include "base/mapped_file.h"
#include "base/system_error_windows.h"
#include "base/vanished_pages_windows.h"
#include "base/wide_path_windows.h"

void MappedFile::open(const Folder* folder, const std::string& name, Links links) {
  const std::wstring path =
      folder == nullptr ? fullPathOf(name) : entryPath(folder->heldPath(), name);
  if (path.empty()) failLastError(step_, path_);
  // Backup semantics, so that a folder opens too and is named as one; a
  // link refused is opened as itself.
  const DWORD flags =
      FILE_FLAG_BACKUP_SEMANTICS | (links == Links::Refuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  file_ = NativeHandle(rawOf(CreateFileW(path.c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, flags, nullptr)));
  if (!file_.valid()) failLastError(step_, path_);
  const HANDLE file = handleOf(file_.get());
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) failLastError(step_, path_);
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    fail(step_, path_, "is a folder, not a file", FailureKind::IsFolder);
  }
  if (links == Links::Refuse && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    fail(step_, path_, "is a symbolic link, not a file");
  }
  if (GetFileType(file) != FILE_TYPE_DISK) fail(step_, path_, "not a regular file");
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) failLastError(step_, path_);
  size_ = static_cast<size_t>(size.QuadPart);
  if (size_ == 0) return;  // an empty file can't be mapped
  section_ = NativeHandle(rawOf(CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr)));
  if (!section_.valid()) failLastError(step_, path_);
  mapping_ = MapViewOfFile(handleOf(section_.get()), FILE_MAP_READ, 0, 0, size_);
  if (mapping_ == nullptr) failLastError(step_, path_);
  data_ = static_cast<const uint8_t*>(mapping_);
  guardSlot_ = guardView(mapping_, size_);
}

MappedFile::~MappedFile() {
  if (mapping_ != nullptr) releaseView(guardSlot_, mapping_);
}

void MappedFile::requireIntact() const {
  if (viewVanished(guardSlot_))
    fail(step_, path_, "the file changed or went away while it was read", FailureKind::Changed);
}
