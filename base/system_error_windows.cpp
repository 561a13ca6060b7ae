// SPDX-License-Identifier: MIT
// Windows error codes as errno values and as the reasons of failures.
#include "base/system_error_windows.h"

#include <cerrno>

#include "base/failure.h"

// Turns Windows error codes into errno values in one switch, which both ways of reporting a
// failure share. Steps that return a bool leave the value in errno through failedWithLastError;
// steps that throw use failLastError, which first picks out a few codes that get words of their
// own and sends the rest through the same switch. Both read GetLastError() themselves, so call
// them straight after the failed call, before another one can replace the code.
int errnoOfWindowsError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_NETNAME_DELETED:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_NOT_READY:
    // A file whose deletion waits for its last handle to close counts as gone.
    case ERROR_DELETE_PENDING:
      return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_ACCESS_DENIED:
    case ERROR_NETWORK_ACCESS_DENIED:
      return EACCES;
    case ERROR_PRIVILEGE_NOT_HELD:
      return EPERM;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case 1295:  // ERROR_DISK_QUOTA_EXCEEDED, which MinGW does not name
      return ENOSPC;
    case ERROR_FILE_TOO_LARGE:
      return EFBIG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_COMMITMENT_LIMIT:
      return ENOMEM;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_IO_DEVICE:
    case ERROR_UNEXP_NET_ERR:
      return EIO;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return EBUSY;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
      return ENOSYS;
    default:
      return EINVAL;
  }
}

bool failedWithLastError() {
  errno = errnoOfWindowsError(GetLastError());
  return false;
}

void failLastError(std::string_view step, std::string_view file) {
  const DWORD error = GetLastError();
  // The switch above would turn the first three codes into a plain EBUSY, which doesn't say that
  // another program is the cause. No case ends in a break, so each relies on fail not returning.
  switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      fail(step, file, "another program has the file open and does not share it");
    case ERROR_USER_MAPPED_FILE:
      fail(step, file, "the file is mapped into memory by another program");
    case ERROR_FILENAME_EXCED_RANGE:
      fail(step, file, "the path is too long for the file system");
    default:
      // failErrno is given no code, so errno has to be set before it.
      errno = errnoOfWindowsError(error);
      failErrno(step, file);
  }
}
