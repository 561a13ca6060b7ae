// SPDX-License-Identifier: MIT
// Opening and mapping a file for reading, by path or relative to a folder's
// descriptor, with the SIGBUS guard of vanished pages.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include "base/failure.h"
#include "base/mapped_file.h"
#include "base/vanished_pages_posix.h"

MappedFile::MappedFile(const std::string& path, const char* step) : path_(path), step_(step) {
  open(nullptr, path, Links::Follow);
}

MappedFile::MappedFile(const Folder& folder, const std::string& name, const std::string& path,
                       const char* step, Links links)
    : path_(path), step_(step) {
  open(&folder, name, links);
}

void MappedFile::open(const Folder* folder, const std::string& name, Links links) {
  const int dir = folder == nullptr ? AT_FDCWD : static_cast<int>(folder->handle());
  const int noFollow = links == Links::Refuse ? O_NOFOLLOW : 0;
  // Non-blocking, so that a FIFO in a file's place can't hang the open.
  file_ = NativeHandle(::openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | noFollow));
  if (!file_.valid()) failErrno(step_, path_);
  const int fd = static_cast<int>(file_.get());
  struct stat st{};
  if (::fstat(fd, &st) != 0) failErrno(step_, path_);
  if (S_ISDIR(st.st_mode)) fail(step_, path_, "is a folder, not a file", FailureKind::IsFolder);
  if (!S_ISREG(st.st_mode)) fail(step_, path_, "not a regular file");
  size_ = static_cast<size_t>(st.st_size);
  if (size_ == 0) return;
  mapping_ = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapping_ == MAP_FAILED) {
    mapping_ = nullptr;
    failErrno(step_, path_);
  }
  data_ = static_cast<const uint8_t*>(mapping_);
  guardSlot_ = guardMapping(mapping_, size_);
}

MappedFile::~MappedFile() {
  unguardMapping(guardSlot_);
  if (mapping_ != nullptr) ::munmap(mapping_, size_);
}

void MappedFile::requireIntact() const {
  if (mappingVanished(guardSlot_))
    fail(step_, path_, "the file changed or went away while it was read", FailureKind::Changed);
}
