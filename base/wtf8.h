// SPDX-License-Identifier: MIT
// WTF-8: UTF-8 extended to every sequence of 16-bit units, an unpaired
// surrogate written as its own three-byte form. Windows names are UTF-16
// that need not be well formed; the core keeps them as WTF-8, so that every
// name survives the round trip to the file system. Plain code, no system
// calls: the Windows files use it, the tests run it everywhere.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The UTF-16 `text` as WTF-8.
std::string wtf8FromUtf16(std::u16string_view text);

// The WTF-8 `bytes` as UTF-16; each byte that isn't part of a WTF-8
// sequence becomes U+FFFD.
std::u16string utf16FromWtf8(std::string_view bytes);

// The WTF-8 `bytes` as UTF-8 text: each unpaired surrogate, and each byte
// that isn't part of a WTF-8 sequence, shown as U+FFFD. *codePoints, when
// given, receives the number of code points of the text.
std::string utf8FromWtf8(std::string_view bytes, size_t* codePoints = nullptr);
