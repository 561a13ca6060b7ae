// SPDX-License-Identifier: MIT
// Building the "step: file: reason" messages of failures, the reason and its
// kind taken from errno where the system gave one.
#include "base/failure.h"

#include <cerrno>
#include <cstring>

void fail(std::string_view step, std::string_view file, std::string_view reason, FailureKind kind) {
  std::string message;
  message.append(step).append(": ").append(file).append(": ").append(reason);
  throw Failure(message, kind);
}

void failErrno(std::string_view step, std::string_view file) {
  const int error = errno;
  fail(step, file, std::strerror(error), failureKindOfErrno(error));
}

FailureKind failureKindOfErrno(int error) {
  // A quota: Windows has no EDQUOT and reports one as ENOSPC (CMakeLists.txt
  // gives it that name there).
  if (error == ENOSPC || error == EDQUOT || error == EFBIG) return FailureKind::DiskFull;
  switch (error) {
    case EEXIST:
    case ENOTEMPTY:
      return FailureKind::NameTaken;
    case EACCES:
    case EPERM:
    case EROFS:
      return FailureKind::NoPermission;
    case ENOENT:
    case ENOTDIR:
      return FailureKind::Gone;
    case EISDIR:
      return FailureKind::IsFolder;
    case ENOMEM:
      return FailureKind::NoMemory;
    case EIO:
      return FailureKind::DiskError;
    default:
      return FailureKind::Other;
  }
}
