// SPDX-License-Identifier: MIT
// The byte search against std::string::find: every substring at every
// position and alignment, random strings, the rows at one position, and the
// two-byte prefilter over all pairs.
#include "dex/signature_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::span<const uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

std::vector<std::string> allSubstrings() {
  std::vector<std::string> all;
  for (const SignatureRow& row : kProtectorSignatures) all.emplace_back(row.substring);
  for (const SignatureRow& row : kAdSignatures) all.emplace_back(row.substring);
  return all;
}

// The plain search: std::string::find for every row, in table order.
template <size_t N>
const SignatureRow* plainFirstRow(const SignatureRow (&table)[N], const std::string& s) {
  for (const SignatureRow& row : table) {
    if (s.find(row.substring) != std::string::npos) return &row;
  }
  return nullptr;
}

bool plainHoldsSignature(const std::string& s) {
  return plainFirstRow(kProtectorSignatures, s) != nullptr ||
         plainFirstRow(kAdSignatures, s) != nullptr;
}

// The search on exactly the bytes of `s`, copied to the heap so that the
// sanitizers catch a read past its end.
struct Exact {
  explicit Exact(const std::string& s) : bytes(s.begin(), s.end()) {}
  std::span<const uint8_t> span() const { return {bytes.data(), bytes.size()}; }
  std::vector<uint8_t> bytes;
};

void expectAsPlainSearch(const std::string& s, const std::string& what) {
  const Exact exact(s);
  EXPECT_EQ(mayHoldSignature(exact.span()), plainHoldsSignature(s)) << what;
}

TEST(SignatureSearch, EverySubstringAtEveryPositionAndLength) {
  // Each substring, whole and cut by one byte at either end, after 0 to 40
  // filler bytes and before 0 to 20: every alignment to the blocks the scan
  // reads, and the short tails after them.
  for (const std::string& sig : allSubstrings()) {
    for (const std::string& piece : {sig, sig.substr(1), sig.substr(0, sig.size() - 1)}) {
      for (size_t before = 0; before <= 40; ++before) {
        for (size_t after = 0; after <= 20; after += 5) {
          const std::string s = std::string(before, 'L') + piece + std::string(after, 'A');
          expectAsPlainSearch(
              s, sig + " at " + std::to_string(before) + " + " + std::to_string(after));
        }
      }
    }
  }
  EXPECT_TRUE(mayHoldSignature(bytesOf("xxLcom/stub/StubApp;yy")));
  EXPECT_FALSE(mayHoldSignature(bytesOf("Lcom/google/android/Stub;Landroid/app/Activity;")));
  EXPECT_FALSE(mayHoldSignature({}));
}

TEST(SignatureSearch, RandomStringsAsThePlainSearch) {
  // Pieces that start like substrings, the start bytes alone, others, and
  // now and then a whole substring.
  std::vector<std::string> pieces = {"L",     "A",     "Lc",   "Lcom/",       "Lcom/s", "Ar",
                                     "Armad", "Lnp/",  "\xDE", "\x81",        "x",      ";",
                                     "LL",    "Ls/h/", "Lmut", "\xE4\xB8\xAD"};
  const std::vector<std::string> all = allSubstrings();
  std::mt19937 random(5);
  int holding = 0;
  for (int n = 0; n < 3000; ++n) {
    std::string s;
    for (int k = random() % 16; k > 0; --k) {
      s += random() % 10 == 0 ? all[random() % all.size()] : pieces[random() % pieces.size()];
    }
    expectAsPlainSearch(s, "random " + s);
    holding += plainHoldsSignature(s);
  }
  EXPECT_GT(holding, 500);
  EXPECT_LT(holding, 2500);
}

TEST(SignatureSearch, RowsStartingAtAPositionAsThePlainSearch) {
  const std::string s = "LLcom/stub/app;Lcom/stub/StubApp;Armadillo;Lnp/\u0781;Lcom/qyapp;";
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  for (size_t i = 0; i < s.size(); ++i) {
    for (size_t end = i; end <= s.size(); end += 3) {
      const std::string window = s.substr(i, end - i);
      uint8_t protector = kNoRow, ad = kNoRow;
      for (size_t r = 0; r < std::size(kProtectorSignatures); ++r) {
        if (protector == kNoRow && window.starts_with(kProtectorSignatures[r].substring)) {
          protector = static_cast<uint8_t>(r);
        }
      }
      for (size_t r = 0; r < std::size(kAdSignatures); ++r) {
        if (ad == kNoRow && window.starts_with(kAdSignatures[r].substring)) {
          ad = static_cast<uint8_t>(r);
        }
      }
      const RowsAt rows = rowsStartingAt(p + i, p + end);
      EXPECT_EQ(rows.protector, protector) << i << ".." << end;
      EXPECT_EQ(rows.ad, ad) << i << ".." << end;
    }
  }
}

TEST(SignatureSearch, TheTwoBytePrefilterPassesEveryStartAndNoOtherPair) {
  const std::vector<std::string> all = allSubstrings();
  for (int b0 = 0; b0 < 256; ++b0) {
    for (int b1 = 0; b1 < 256; ++b1) {
      const uint8_t pair[2] = {static_cast<uint8_t>(b0), static_cast<uint8_t>(b1)};
      bool starts = false;
      for (const std::string& sig : all) {
        starts |= static_cast<uint8_t>(sig[0]) == b0 && static_cast<uint8_t>(sig[1]) == b1;
      }
      EXPECT_EQ(mayStartSignature(pair), starts) << b0 << " " << b1;
    }
  }
}

}  // namespace
