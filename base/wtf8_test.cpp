// SPDX-License-Identifier: MIT
// Tests of WTF-8: UTF-16 names of every kind there and back, and the text
// the user sees of them.
#include "base/wtf8.h"

#include <gtest/gtest.h>

namespace {

// Checks the WTF-8 conversions against tables of cases, where a failure prints the case's label.
// The first test runs each pair in both directions. The second compares the display text together
// with its code point count.
TEST(Wtf8, EveryUtf16NameSurvivesTheRoundTrip) {
  struct Case {
    const char* what;
    std::u16string utf16;
    std::string wtf8;
  } cases[] = {
      {"ASCII", u"a.apk", "a.apk"},
      {"Chinese", u"\u6d4b\u8bd5.apk", "\xe6\xb5\x8b\xe8\xaf\x95.apk"},
      {"outside the BMP", u"\U0001F600.apk", "\xf0\x9f\x98\x80.apk"},
      {"lone lead surrogate", std::u16string(u"a") + char16_t(0xD83D) + u".apk",
       "a\xed\xa0\xbd.apk"},
      {"lone trail surrogate", std::u16string(1, char16_t(0xDE00)), "\xed\xb8\x80"},
      {"trail before lead", std::u16string{char16_t(0xDE00), char16_t(0xD83D)},
       "\xed\xb8\x80\xed\xa0\xbd"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wtf8FromUtf16(c.utf16), c.wtf8) << c.what;
    // The same units must come back, so a lone surrogate may not turn into U+FFFD here.
    EXPECT_EQ(utf16FromWtf8(c.wtf8), c.utf16) << c.what;
  }
}

// In the pair case, ED A0 BD and ED B8 80 decode to D83D and DE00, which the pass through UTF-16
// joins: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, one code point instead of two replacements.
TEST(Wtf8, TheTextShowsEachUnpairedSurrogateAsOneReplacement) {
  struct Case {
    const char* what;
    std::string wtf8;
    std::string text;
    size_t codePoints;
  } cases[] = {
      {"valid UTF-8 as it is", "\xe6\xb5\x8b\xf0\x9f\x98\x80", "\xe6\xb5\x8b\xf0\x9f\x98\x80", 2},
      {"a lone surrogate",
       "a\xed\xa0\xbd"
       "b",
       "a\xef\xbf\xbd"
       "b",
       3},
      {"a pair written as two surrogates is one code point", "\xed\xa0\xbd\xed\xb8\x80",
       "\xf0\x9f\x98\x80", 1},
      {"a stray byte", "a\xff", "a\xef\xbf\xbd", 2},
  };
  for (const Case& c : cases) {
    size_t count = 0;
    EXPECT_EQ(utf8FromWtf8(c.wtf8, &count), c.text) << c.what;
    EXPECT_EQ(count, c.codePoints) << c.what;
  }
}

}  // namespace
