// SPDX-License-Identifier: MIT
// Where the substrings of the two signature tables occur in bytes, compared
// byte for byte with no decoding: the quick test that passes over the many
// dex strings that can't hold a signature, the rows that start at one
// position, and the first row of a table that occurs anywhere. Pure
// functions over bytes; the matchers add the decoding and the appends.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "dex/signature_tables.h"

// By first byte, the set of second bytes (bit b of word b / 64) of the
// substrings of both tables: most positions that can't start a substring are
// told apart by their first two bytes ("LL", "La"), without a call.
struct TwoBytePrefilter {
  bool first[256] = {};
  uint64_t second[256][4] = {};
};
constexpr TwoBytePrefilter makeTwoBytePrefilter() {
  TwoBytePrefilter prefilter;
  auto add = [&prefilter](std::string_view s) {
    const auto b0 = static_cast<uint8_t>(s[0]), b1 = static_cast<uint8_t>(s[1]);
    prefilter.first[b0] = true;
    prefilter.second[b0][b1 >> 6] |= uint64_t{1} << (b1 & 63);
  };
  for (const SignatureRow& row : kProtectorSignatures) add(row.substring);
  for (const SignatureRow& row : kAdSignatures) add(row.substring);
  return prefilter;
}
inline constexpr TwoBytePrefilter kTwoBytePrefilter = makeTwoBytePrefilter();

// False when no substring of either table starts at p: its first two bytes
// start none. p[0] and p[1] must be readable.
inline bool mayStartSignature(const uint8_t* p) {
  return kTwoBytePrefilter.first[p[0]] &&
         (kTwoBytePrefilter.second[p[0]][p[1] >> 6] >> (p[1] & 63) & 1) != 0;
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
