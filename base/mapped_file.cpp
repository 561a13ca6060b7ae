// SPDX-License-Identifier: MIT
// Opening and mapping a file for reading, by path or relative to a folder's
// descriptor.
#include "base/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include "base/failure.h"
#include "base/vanished_pages.h"

MappedFile::MappedFile(const std::string& path, const char* step)
    : MappedFile(AT_FDCWD, path, path, step) {}

MappedFile::MappedFile(int folderFd, const std::string& name, const std::string& path,
                       const char* step, int openFlags)
    : path_(path), step_(step) {
  // Non-blocking, so that a FIFO in a file's place can't hang the open.
  fd_ = UniqueFd(::openat(folderFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | openFlags));
  if (!fd_.valid()) failErrno(step, path);
  struct stat st{};
  if (::fstat(fd_.get(), &st) != 0) failErrno(step, path);
  if (S_ISDIR(st.st_mode)) fail(step, path, "is a folder, not a file");
  if (!S_ISREG(st.st_mode)) fail(step, path, "not a regular file");
  size_ = static_cast<size_t>(st.st_size);
  if (size_ == 0) return;
  mapping_ = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_.get(), 0);
  if (mapping_ == MAP_FAILED) {
    mapping_ = nullptr;
    failErrno(step, path);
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
    fail(step_, path_, "the file changed or went away while it was read");
}
