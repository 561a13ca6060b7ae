// SPDX-License-Identifier: MIT
#include "base/utf8.h"

#include <gtest/gtest.h>

namespace {

// Runs the strict validator over a table of accepted and rejected byte strings, then compares the
// lossy decoder's output and code point count with expected values. The helper takes the end from
// the string's size, not from a terminating zero.
bool valid(std::string_view s) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  return isStrictUtf8(p, p + s.size());
}

TEST(Utf8, StrictValidation) {
  struct Case {
    const char* what;
    std::string bytes;
    bool ok;
  };
  // Several rows sit on either side of a limit: F4 8F BF BF is U+10FFFF and passes, F4 90 80 80 is
  // one higher and fails on its second byte.
  const Case cases[] = {
      {"ASCII", "Lcom/a;", true},
      {"empty", "", true},
      {"two-byte", "\xC3\xA9", true},
      {"three-byte", "\xE4\xB8\xAD", true},
      {"four-byte U+1F600", "\xF0\x9F\x98\x80", true},
      {"highest code point", "\xF4\x8F\xBF\xBF", true},
      {"Thaana U+0781", "\xDE\x81", true},
      {"C0 80 (modified UTF-8 zero)", std::string("\xC0\x80", 2), false},
      {"overlong slash", "\xC1\xAF", false},
      {"overlong three-byte", "\xE0\x80\xAF", false},
      {"overlong four-byte", "\xF0\x8F\xBF\xBF", false},
      {"lone high surrogate", "\xED\xA0\x80", false},
      {"lone low surrogate", "\xED\xBF\xBF", false},
      {"CESU surrogate pair", "\xED\xA0\xBD\xED\xB8\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"F5 lead byte", "\xF5\x80\x80\x80", false},
      {"lone continuation", "\x80", false},
      {"cut three-byte", "\xE4\xB8", false},
      {"bad continuation", "\xE4\x41\xAD", false},
  };
  for (const Case& c : cases) EXPECT_EQ(valid(c.bytes), c.ok) << c.what;
}

TEST(Utf8, LossyDecodingReplacesEachInvalidByte) {
  size_t count = 0;
  EXPECT_EQ(utf8Lossy("a\xE4\xB8\xADz", &count), "a\xE4\xB8\xADz");
  // Five bytes but three code points, as E4 B8 AD counts once.
  EXPECT_EQ(count, 3u);
  // A cut three-byte sequence is two invalid bytes: two replacement characters.
  EXPECT_EQ(utf8Lossy("x\xE4\xB8", &count), "x\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(count, 3u);
  // Also covers the call without a counter, where codePoints is null.
  EXPECT_EQ(utf8Lossy("\xFF"), "\xEF\xBF\xBD");
}

}  // namespace
