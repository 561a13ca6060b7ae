// SPDX-License-Identifier: MIT
// A folder held by a directory handle opened without FILE_SHARE_DELETE, so
// that nobody can rename, move or remove it while the program holds it, and
// listing, creating, removing and renaming its entries by the full \\?\
// path it had when it was opened, which is its path as long as it is held
// (FindFirstFileExW, CreateFileW, MoveFileExW, DeleteFileW).
#include <windows.h>

#include <cerrno>
#include <utility>

#include "base/failure.h"
#include "base/folder.h"
#include "base/system_error_windows.h"
#include "base/wide_path_windows.h"
#include "base/wtf8.h"

namespace {

// The directory handle: listing allowed, shared for reading and writing by
// others (the user's programs go on working in it), not for deletion, which
// keeps its path from changing. A symbolic link or junction is followed.
HANDLE openFolder(const std::string& heldPath) {
  if (heldPath.empty()) return INVALID_HANDLE_VALUE;
  const std::wstring full = wideOf(heldPath);
  const HANDLE handle = CreateFileW(full.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return handle;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    const DWORD error = GetLastError();
    CloseHandle(handle);
    SetLastError(error == ERROR_SUCCESS ? ERROR_DIRECTORY : error);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

std::wstring pathIn(const Folder& folder, const std::string& name) {
  return entryPath(folder.heldPath(), name);
}

std::string heldPathOf(const std::string& path) {
  const std::wstring full = fullPathOf(path);
  return wtf8FromUtf16(
      std::u16string_view(reinterpret_cast<const char16_t*>(full.data()), full.size()));
}

[[noreturn]] void failRename(const Folder& folder, const std::string& from, const std::string& to) {
  failLastError("rename", folder.pathOf(from) + " -> " + folder.pathOf(to));
}

// A new file of the folder where no entry of that name exists, never
// through a link that stands there.
HANDLE createNew(const Folder& folder, const std::string& name, DWORD share, DWORD flags) {
  const std::wstring path = pathIn(folder, name);
  // Deleting on close needs the right to delete.
  const DWORD access =
      GENERIC_READ | GENERIC_WRITE | ((flags & FILE_FLAG_DELETE_ON_CLOSE) != 0 ? DELETE : 0);
  return CreateFileW(path.c_str(), access, share, nullptr, CREATE_NEW,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | flags, nullptr);
}

}  // namespace

Folder::Folder(std::string path, std::string_view step) : Folder(path, step, path) {}

Folder::Folder(std::string path, std::string_view step, std::string_view named)
    : path_(std::move(path)), heldPath_(heldPathOf(path_)), handle_(rawOf(openFolder(heldPath_))) {
  if (!handle_.valid()) failLastError(step, named);
}

std::vector<std::string> listFolder(const Folder& folder) {
  const std::wstring pattern = pathIn(folder, "*");
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  std::vector<std::string> names;
  if (search == INVALID_HANDLE_VALUE) {
    // A drive's root has no "." and ".." and may have nothing at all.
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return names;
    failLastError("list folder", folder.path());
  }
  struct CloseSearch {
    HANDLE search;
    ~CloseSearch() { FindClose(search); }
  } closeSearch{search};
  do {
    const std::wstring_view name(found.cFileName);
    if (name == L"." || name == L"..") continue;
    names.push_back(wtf8FromUtf16(
        std::u16string_view(reinterpret_cast<const char16_t*>(name.data()), name.size())));
  } while (FindNextFileW(search, &found));
  if (GetLastError() != ERROR_NO_MORE_FILES) failLastError("list folder", folder.path());
  return names;
}

void renameNoReplace(const Folder& folder, const std::string& from, const std::string& to) {
  const std::wstring fromPath = pathIn(folder, from);
  const std::wstring toPath = pathIn(folder, to);
  // Without MOVEFILE_REPLACE_EXISTING: fails where `to` exists, in any case
  // of its letters, on every file system.
  if (!MoveFileExW(fromPath.c_str(), toPath.c_str(), 0)) failRename(folder, from, to);
}

WrittenFile createNewFile(const Folder& folder, const std::string& name) {
  const HANDLE file = createNew(folder, name, FILE_SHARE_READ, 0);
  if (file == INVALID_HANDLE_VALUE) failedWithLastError();
  return WrittenFile(NativeHandle(rawOf(file)));
}

WrittenFile createScratchFile(const Folder& folder, const std::string& name, NativeHandle* keeper) {
  // The dex reader opens it again for reading; removeEntry deletes it.
  const HANDLE file =
      createNew(folder, name, FILE_SHARE_READ | FILE_SHARE_DELETE, FILE_FLAG_DELETE_ON_CLOSE);
  if (file == INVALID_HANDLE_VALUE) {
    failedWithLastError();
    return WrittenFile();
  }
  HANDLE second = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), file, GetCurrentProcess(), &second, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    const DWORD error = GetLastError();
    CloseHandle(file);  // the file goes with its only handle
    SetLastError(error);
    failedWithLastError();
    return WrittenFile();
  }
  *keeper = NativeHandle(rawOf(second));
  return WrittenFile(NativeHandle(rawOf(file)));
}

bool removeEntry(const Folder& folder, const std::string& name) {
  const std::wstring path = pathIn(folder, name);
  if (DeleteFileW(path.c_str())) return true;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || failedWithLastError();
}

bool renameReplacing(const Folder& folder, const std::string& from, const std::string& to) {
  const std::wstring fromPath = pathIn(folder, from);
  const std::wstring toPath = pathIn(folder, to);
  return MoveFileExW(fromPath.c_str(), toPath.c_str(), MOVEFILE_REPLACE_EXISTING) ||
         failedWithLastError();
}
