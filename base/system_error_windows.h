// SPDX-License-Identifier: MIT
// What the Windows files share of the system's errors (Windows only): a
// GetLastError() code as the errno value of the same meaning, so that
// failureKindOfErrno (base/failure.h) and the messages are those of POSIX,
// and failures that name the reason.
#pragma once

#include <windows.h>

#include <string_view>

// The errno value that means `error` (EINVAL for an error without one).
int errnoOfWindowsError(DWORD error);

// Sets errno from GetLastError() and returns false, for the steps that
// report a failure through errno.
bool failedWithLastError();

// Throws a Failure "step: file: reason" for GetLastError(): the reason of
// its errno value, or for an error that has none that says it (another
// program holding the file open without sharing it) the words for it.
[[noreturn]] void failLastError(std::string_view step, std::string_view file);
