// SPDX-License-Identifier: MIT
// Handles as raw values, and \\?\ paths from WTF-8 paths and folder handles.
#include "base/wide_path_windows.h"

#include "base/wtf8.h"

// Converts handles to and from their stored integer form, and turns WTF-8 paths into UTF-16 ones
// that the wide Windows calls take, with wideOf as the shared text step.
HANDLE handleOf(NativeHandle::Raw raw) {
  return reinterpret_cast<HANDLE>(raw);
}

NativeHandle::Raw rawOf(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return NativeHandle::kNone;
  return reinterpret_cast<NativeHandle::Raw>(handle);
}

namespace {

bool startsWith(const std::wstring& text, const wchar_t* prefix) {
  return text.rfind(prefix, 0) == 0;
}

}  // namespace

std::wstring wideOf(std::string_view text) {
  const std::u16string utf16 = utf16FromWtf8(text);
  return std::wstring(utf16.begin(), utf16.end());
}

std::wstring fullPathOf(const std::string& path) {
  std::wstring wide = wideOf(path);
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  // A prefixed path skips GetFullPathNameW and is returned with only its slashes turned.
  if (startsWith(wide, L"\\\\?\\")) return wide;
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return {};
    // A count below the buffer size excludes the terminating null and means success; otherwise it
    // is the size needed, null included, and the loop asks again.
    if (n < full.size()) {
      full.resize(n);
      break;
    }
    full.resize(n);
  }
  if (startsWith(full, L"\\\\.\\")) return full;  // a device
  // \\server\share becomes \\?\UNC\server\share, so substr(2) drops the two leading backslashes.
  if (startsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::wstring entryPath(std::string_view folder, std::string_view name) {
  std::wstring path = wideOf(folder);
  if (path.empty() || path.back() != L'\\') path += L'\\';
  return path + wideOf(name);
}
