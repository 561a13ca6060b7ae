// SPDX-License-Identifier: MIT
// Where the substrings of the two signature tables occur in bytes, compared
// byte for byte with no decoding: the quick test that passes over the many
// dex strings that can't hold a signature, the rows that start at one
// position, and the first row of a table that occurs anywhere. Pure
// functions over bytes; the matchers add the decoding and the appends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>

#include "dex/signature_tables.h"

inline constexpr size_t kSignatureRowCount =
    std::size(kProtectorSignatures) + std::size(kAdSignatures);

// The distinct pairs of first two bytes of the substrings of both tables,
// in table order: what a position must start with to start a substring.
struct StartPairs {
  uint8_t first[kSignatureRowCount] = {};
  uint8_t second[kSignatureRowCount] = {};
  size_t count = 0;
};
constexpr StartPairs makeStartPairs() {
  StartPairs pairs;
  forEachSignatureRow([&pairs](const SignatureRow& row, bool, size_t) {
    const auto b0 = static_cast<uint8_t>(row.substring[0]);
    const auto b1 = static_cast<uint8_t>(row.substring[1]);
    for (size_t i = 0; i < pairs.count; ++i) {
      if (pairs.first[i] == b0 && pairs.second[i] == b1) return;
    }
    pairs.first[pairs.count] = b0;
    pairs.second[pairs.count++] = b1;
  });
  return pairs;
}
inline constexpr StartPairs kStartPairs = makeStartPairs();

// The start pairs as a lookup: by first byte, the set of second bytes (bit
// b of word b / 64). Most positions that can't start a substring are told
// apart by their first two bytes ("LL", "La"), without a call.
struct TwoBytePrefilter {
  bool first[256] = {};
  uint64_t second[256][4] = {};
};
constexpr TwoBytePrefilter makeTwoBytePrefilter() {
  TwoBytePrefilter prefilter;
  for (size_t i = 0; i < kStartPairs.count; ++i) {
    const uint8_t b0 = kStartPairs.first[i], b1 = kStartPairs.second[i];
    prefilter.first[b0] = true;
    prefilter.second[b0][b1 / 64] |= uint64_t{1} << (b1 % 64);
  }
  return prefilter;
}
inline constexpr TwoBytePrefilter kTwoBytePrefilter = makeTwoBytePrefilter();

// False when no substring of either table starts at p: its first two bytes
// start none. p[0] and p[1] must be readable.
inline bool mayStartSignature(const uint8_t* p) {
  return kTwoBytePrefilter.first[p[0]] &&
         (kTwoBytePrefilter.second[p[0]][p[1] / 64] >> (p[1] % 64) & 1) != 0;
}

// Row numbers (0-based, in table order) of the first row of each table whose
// substring starts exactly at p and ends at or before `end`; kNoRow where
// none does. Reads only inside [p, end).
inline constexpr uint8_t kNoRow = 0xFF;
struct RowsAt {
  uint8_t protector = kNoRow;
  uint8_t ad = kNoRow;
};
RowsAt rowsStartingAt(const uint8_t* p, const uint8_t* end);

// True when a substring of either table occurs in `bytes`: one pass
// over the bytes, sixteen positions at a time, no decoding, no allocation.
// Reads only inside `bytes`.
bool mayHoldSignature(std::span<const uint8_t> bytes);

// The first row of `table` whose substring occurs in `bytes`, byte for byte,
// or nullptr.
const SignatureRow* firstRowWithin(std::span<const SignatureRow> table,
                                   std::span<const uint8_t> bytes);
