// SPDX-License-Identifier: MIT
// A Windows name as text: its WTF-8 as UTF-8, each unpaired surrogate shown
// as U+FFFD; and the toolkit's UTF-16 path as the core's WTF-8.
#include "base/native_name.h"
#include "base/wtf8.h"

std::string nameAsText(std::string_view nativeName, size_t* codePoints) {
  return utf8FromWtf8(nativeName, codePoints);
}

std::string nativePathOf(std::u16string_view utf16, std::string_view) {
  return wtf8FromUtf16(utf16);
}
