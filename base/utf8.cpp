// SPDX-License-Identifier: MIT
// Strict UTF-8 validation and lossy decoding.
#include "base/utf8.h"

// Checks, encodes and repairs UTF-8. The rules for a valid sequence are in utf8SequenceLength
// alone; isStrictUtf8 and utf8Lossy walk a range by the lengths it returns, and on a 0 the first
// gives up while the second puts in U+FFFD and goes on. appendUtf8 checks nothing: a surrogate
// passed to it comes out as bytes that the validator rejects.
size_t utf8SequenceLength(const uint8_t* p, const uint8_t* end) {
  if (p >= end) return 0;
  const uint8_t b0 = p[0];
  if (b0 < 0x80) return 1;
  size_t n;
  uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    // The smallest three-byte code point is U+0800, E0 A0 80; a lower second byte would spell one
    // that fits in two.
    if (b0 == 0xE0) lo = 0xA0;  // overlong
    if (b0 == 0xED) hi = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    if (b0 == 0xF0) lo = 0x90;  // overlong
    if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    return 0;  // continuation byte, C0, C1 or F5..FF
  }
  // Has to come before p[1] is read: for E4 B8 at the end, n is 3 but 2 bytes are left.
  if (static_cast<size_t>(end - p) < n) return 0;
  if (p[1] < lo || p[1] > hi) return 0;
  for (size_t i = 2; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
  }
  return n;
}

bool isStrictUtf8(const uint8_t* p, const uint8_t* end) {
  while (p < end) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    const size_t n = utf8SequenceLength(p, end);
    if (n == 0) return false;
    p += n;
  }
  return true;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // U+00E9 gives C0 | 3 = C3, then 80 | 29 = A9.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string utf8Lossy(std::string_view bytes, size_t* codePoints) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto* end = p + bytes.size();
  std::string out;
  // Only a first guess: an invalid byte grows to three.
  out.reserve(bytes.size());
  size_t count = 0;
  while (p < end) {
    const size_t n = utf8SequenceLength(p, end);
    if (n == 0) {
      appendUtf8(out, U'\uFFFD');
      // Skips one byte only, so a valid sequence right after a bad byte is still found.
      ++p;
    } else {
      out.append(reinterpret_cast<const char*>(p), n);
      p += n;
    }
    ++count;
  }
  if (codePoints != nullptr) *codePoints = count;
  return out;
}
