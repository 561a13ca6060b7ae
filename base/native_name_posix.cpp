// SPDX-License-Identifier: MIT
// A POSIX file name as text: its bytes read as UTF-8, each stray byte shown
// as U+FFFD.
#include "base/native_name.h"
#include "base/utf8.h"

std::string nameAsText(std::string_view nativeName, size_t* codePoints) {
  return utf8Lossy(nativeName, codePoints);
}
