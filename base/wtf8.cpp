// SPDX-License-Identifier: MIT
// Converting between UTF-16 and WTF-8, and WTF-8 to UTF-8 for the user.
#include "base/wtf8.h"

#include <cstdint>

#include "base/utf8.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isLeadSurrogate(char32_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
bool isTrailSurrogate(char32_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}

// Calls `each` with every code point of `text`, an unpaired surrogate given
// as itself.
template <typename Each>
void forEachCodePoint(std::u16string_view text, Each each) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char32_t u = text[i];
    if (isLeadSurrogate(u) && i + 1 < text.size() && isTrailSurrogate(text[i + 1])) {
      each(0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else {
      each(u);
    }
  }
}

// The code point or lone surrogate at p (length in *length), or U+FFFD for
// one byte that starts no WTF-8 sequence.
char32_t decodeAt(const uint8_t* p, const uint8_t* end, size_t* length) {
  const size_t n = utf8SequenceLength(p, end);
  if (n == 0) {
    // A surrogate's three-byte form: ED A0..BF 80..BF.
    if (end - p >= 3 && p[0] == 0xED && p[1] >= 0xA0 && p[1] <= 0xBF && (p[2] & 0xC0) == 0x80) {
      *length = 3;
      return 0xD000 | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    }
    *length = 1;
    return kReplacement;
  }
  *length = n;
  if (n == 1) return p[0];
  char32_t cp = p[0] & (0xFF >> (n + 1));
  for (size_t i = 1; i < n; ++i) cp = (cp << 6) | (p[i] & 0x3F);
  return cp;
}

void appendUtf16(std::u16string& out, char32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  } else {
    out += static_cast<char16_t>(cp);
  }
}

}  // namespace

std::string wtf8FromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  // appendUtf8 writes a lone surrogate in the three-byte form too.
  forEachCodePoint(text, [&](char32_t cp) { appendUtf8(out, cp); });
  return out;
}

std::u16string utf16FromWtf8(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const uint8_t* const end = p + bytes.size();
  while (p < end) {
    size_t length = 0;
    appendUtf16(out, decodeAt(p, end, &length));
    p += length;
  }
  return out;
}

std::string utf8FromWtf8(std::string_view bytes, size_t* codePoints) {
  // Through UTF-16, so that a pair written as two lone surrogates is one
  // code point again.
  std::string out;
  size_t count = 0;
  forEachCodePoint(utf16FromWtf8(bytes), [&](char32_t cp) {
    appendUtf8(out, cp >= 0xD800 && cp <= 0xDFFF ? kReplacement : cp);
    ++count;
  });
  if (codePoints != nullptr) *codePoints = count;
  return out;
}
