// SPDX-License-Identifier: MIT
// Strict UTF-8 as the Unicode standard defines it: no overlong forms (C0 80
// included), no surrogate code points U+D800..U+DFFF, nothing above U+10FFFF;
// one- to four-byte forms. All functions read only inside [p, end).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Length of the valid UTF-8 sequence that starts at p, or 0 when the bytes at
// p don't start one (or p == end).
size_t utf8SequenceLength(const uint8_t* p, const uint8_t* end);

// True when all of [p, end) is strict UTF-8.
bool isStrictUtf8(const uint8_t* p, const uint8_t* end);

// Appends code point cp (at most U+10FFFF) to out as UTF-8.
void appendUtf8(std::string& out, char32_t cp);

// `bytes` as valid UTF-8: valid sequences are kept, each byte that isn't part
// of one becomes U+FFFD. *codePoints, when given, receives the number of code
// points of the result.
std::string utf8Lossy(std::string_view bytes, size_t* codePoints = nullptr);
