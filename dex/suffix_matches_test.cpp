// SPDX-License-Identifier: MIT
// What suffixMatches knows of every suffix of a run, against both matchers
// run on that suffix afresh.
#include "dex/suffix_matches.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "dex/signature_matching.h"
#include "dex/signature_tables.h"

namespace {

// Every suffix of `run` (no zero byte in it) as the matchers find it afresh.
void expectEverySuffixAsMatchedAfresh(const std::string& run) {
  const auto* begin = reinterpret_cast<const uint8_t*>(run.data());
  const uint8_t* const end = begin + run.size();
  const std::vector<uint8_t> cells = suffixMatches(begin, end);
  ASSERT_EQ(cells.size(), run.size());
  for (size_t i = 0; i < run.size(); ++i) {
    const StringMatch known = matchOfSuffix(cells[i]);
    EXPECT_EQ(known.protector, firstMatchingRow(kProtectorSignatures, {begin + i, end}))
        << "at " << i << " of " << run;
    EXPECT_EQ(known.ad, firstMatchingRow(kAdSignatures, {begin + i, end}))
        << "at " << i << " of " << run;
  }
}

TEST(SuffixMatches, EverySuffixAsMatchedAfresh) {
  std::vector<std::string> runs = {
      "", "Lcom/stub/StubApp;", "LLLLLcom/stub/StubApp;LLLL",
      // The later rows first, the earlier ones after: a suffix keeps the
      // earliest row that still starts in it.
      "Lcom/netease/nis/wrapper/MyApplication;Lcom/mx/dA/dpa;Ls/h/e/l/l/A;Lcom/stub/StubApp;",
      "Lnp/\u0781;Armadillo;Lcom/ysh/dialog;Lcom/qyapp;Lcom/stub/app;Lmutil/OnlineDialog;",
      // Invalid UTF-8 between signatures: C0 80, a lone surrogate, a cut
      // sequence, a stray continuation byte, a value above U+10FFFF.
      "Lcom/qyapp;\xC0\x80Lcom/qyapp;\xED\xA0\x80Lcom/qyapp;\xE4\xB8"
      "Lcom/qyapp;\x80Lcom/qyapp;\xF4\x90\x80\x80Lcom/qyapp;",
      // Valid multi-byte sequences of every length around them.
      "\xC3\xA9Lcom/stub/StubApp;\xE4\xB8\xAD\xF0\x9F\x98\x80Lnp/\u0781;\xF0\x9F\x98\x80",
      "Lcom/stub/StubApp\xE4\xB8\xAD;",  // cut by a character
  };
  // Random runs of signature pieces and bytes of every kind.
  std::mt19937 random(11);
  std::vector<std::string> pieces = {
      "L", "Lcom/", "\xE4\xB8\xAD", "\xC0\x80", "\xED\xA0\x80", "\xF0\x9F\x98\x80", "\xFF", "\xE4",
      "x", ";"};
  for (const SignatureRow& row : kProtectorSignatures) pieces.emplace_back(row.substring);
  for (const SignatureRow& row : kAdSignatures) pieces.emplace_back(row.substring);
  for (int n = 0; n < 200; ++n) {
    std::string run;
    for (int k = random() % 12; k > 0; --k) run += pieces[random() % pieces.size()];
    runs.push_back(run);
  }
  for (const std::string& run : runs) expectEverySuffixAsMatchedAfresh(run);
}

TEST(SuffixMatches, ACellNamesTheRowsOfItsSuffix) {
  const std::string run = "Lcom/qyapp;\xC0\x80Ls/h/e/l/l/A;Armadillo";
  const auto* begin = reinterpret_cast<const uint8_t*>(run.data());
  const std::vector<uint8_t> cells = suffixMatches(begin, begin + run.size());
  EXPECT_EQ(matchOfSuffix(cells[0]).protector, nullptr);  // C0 80 in it
  EXPECT_EQ(matchOfSuffix(cells[0]).ad, nullptr);
  const StringMatch after = matchOfSuffix(cells[run.find("Ls/")]);
  EXPECT_EQ(after.protector, &kProtectorSignatures[1]);
  EXPECT_EQ(after.ad, &kAdSignatures[6]);
  EXPECT_EQ(matchOfSuffix(cells[run.find("Ls/") + 1]).protector, nullptr);
}

}  // namespace
