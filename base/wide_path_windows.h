// SPDX-License-Identifier: MIT
// What the Windows files share of handles and paths (Windows only): a
// HANDLE as a NativeHandle's value, and the wide \\?\ paths that every call
// is given, so that paths longer than MAX_PATH work. A folder's entries are
// named from its held path (base/folder.h), which can't change while it is
// held.
#pragma once

#include <windows.h>

#include <string>

#include "base/folder.h"
#include "base/native_handle.h"

HANDLE handleOf(NativeHandle::Raw raw);
// kNone for both INVALID_HANDLE_VALUE and NULL.
NativeHandle::Raw rawOf(HANDLE handle);

// The full \\?\ path of the WTF-8 `path` (relative to the working folder, a
// drive, a UNC path \\server\share, or \\?\ already); empty, with the error
// for GetLastError(), when it has none.
std::wstring fullPathOf(const std::string& path);

// The WTF-8 `text` as UTF-16.
std::wstring wideOf(std::string_view text);

// The \\?\ path of the entry `name` (WTF-8) of the folder whose held path
// is `folder`.
std::wstring entryPath(std::string_view folder, std::string_view name);
