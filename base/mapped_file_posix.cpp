// SPDX-License-Identifier: MIT
// Opening and mapping a file for reading, by path or relative to a folder's
// descriptor, with the SIGBUS guard of vanished pages; an entry that is no
// regular file is refused before anything opens it for reading.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/failure.h"
#include "base/mapped_file.h"
#include "base/vanished_pages_posix.h"

namespace {

// Why an entry that is neither a regular file nor a folder is refused.
const char* notRegularReason(mode_t mode) {
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "not a regular file (a device)";
  if (S_ISFIFO(mode)) return "not a regular file (a FIFO)";
  if (S_ISSOCK(mode)) return "not a regular file (a socket)";
  return "not a regular file";
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

void MappedFile::open(const Folder* folder, const std::string& name, Links links) {
  const int dir = folder == nullptr ? AT_FDCWD : static_cast<int>(folder->handle());
  const int noFollow = links == Links::Refuse ? O_NOFOLLOW : 0;
  // The entry is looked at through a handle that opens nothing (O_PATH): a
  // device's driver is never run, a FIFO never opened, before its type is
  // known.
  const NativeHandle entry(::openat(dir, name.c_str(), O_PATH | O_CLOEXEC | noFollow));
  if (!entry.valid()) failErrno(step_, path_);
  struct stat st{};
  if (::fstat(static_cast<int>(entry.get()), &st) != 0) failErrno(step_, path_);
  if (S_ISLNK(st.st_mode)) {
    errno = ELOOP;  // O_PATH | O_NOFOLLOW stops at the link itself
    failErrno(step_, path_);
  }
  if (S_ISDIR(st.st_mode)) fail(step_, path_, "is a folder, not a file", FailureKind::IsFolder);
  if (!S_ISREG(st.st_mode)) fail(step_, path_, notRegularReason(st.st_mode));
  // Then that very file is opened for reading, through its handle's name in
  // /proc; where /proc is not there, by its name again, and it must be the
  // same file (non-blocking and no terminal, should a FIFO or device have
  // taken the name meanwhile).
  const std::string byHandle = "/proc/self/fd/" + std::to_string(entry.get());
  file_ = NativeHandle(::open(byHandle.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file_.valid() && errno == ENOENT) {
    file_ = NativeHandle(
        ::openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | noFollow));
  }
  if (!file_.valid()) failErrno(step_, path_);
  const int fd = static_cast<int>(file_.get());
  struct stat opened{};
  if (::fstat(fd, &opened) != 0) failErrno(step_, path_);
  if (!sameFile(st, opened) || !S_ISREG(opened.st_mode)) {
    fail(step_, path_, "the file changed or went away while it was read", FailureKind::Changed);
  }
  st = opened;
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
