// SPDX-License-Identifier: MIT
// A POSIX file name as text: its bytes read as UTF-8, each stray byte shown
// as U+FFFD; a path the toolkit names, as the bytes it gives.
#include "base/native_name.h"
#include "base/utf8.h"

std::string nameAsText(std::string_view nativeName, size_t* codePoints) {
  return utf8Lossy(nativeName, codePoints);
}

std::string nativePathOf(std::u16string_view, std::string_view toolkitBytes) {
  return std::string(toolkitBytes);
}
