// SPDX-License-Identifier: MIT
// The two matchers that turn one dex string into findings. Each decodes the
// string bytes as strict UTF-8 (a string that isn't yields nothing), finds
// the first row of its table whose substring occurs in it, and appends that
// row's finding. Each catches every failure inside it, a failing append
// included, so no failure of a matcher reaches the run. The string table
// reader may find the rows itself (once per string, or from what it knows of
// bytes it has read before) and hand the matchers the rows to append.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "dex/signature_tables.h"

// Appends "<protector>\n请先脱壳再使用本工具\n" for the first matching row of
// the protector table.
void CheckProtect(std::span<const uint8_t> bytes);

// Appends "<finding>\n" for the first matching row of the ad table.
void BytesToString(std::span<const uint8_t> bytes);

// The same appends for a row already found: `row` is a row of
// kProtectorSignatures (CheckProtect) or kAdSignatures (BytesToString), or
// nullptr for a string without a finding, which appends nothing.
void CheckProtect(const SignatureRow* row);
void BytesToString(const SignatureRow* row);

// The first matching row of each table for one string; nullptr where a table
// has none, both when the string isn't strict UTF-8.
struct StringMatch {
  const SignatureRow* protector = nullptr;
  const SignatureRow* ad = nullptr;
};

// What the two matchers find in `bytes`, decoding them once.
StringMatch matchString(std::span<const uint8_t> bytes);

// Row numbers (0-based, in table order) of the first row of each table whose
// substring starts exactly at p and ends at or before `end`; kNoRow where
// none does. Reads only inside [p, end).
inline constexpr uint8_t kNoRow = 0xFF;
struct RowsAt {
  uint8_t protector = kNoRow;
  uint8_t ad = kNoRow;
};
RowsAt rowsStartingAt(const uint8_t* p, const uint8_t* end);

// By first byte, the set of second bytes (bit b of word b / 64) of the
// substrings of both tables: most positions that can't start a substring are
// told apart by their first two bytes ("LL", "La"), without a call.
struct SignaturePairs {
  bool first[256] = {};
  uint64_t second[256][4] = {};
};
constexpr SignaturePairs makeSignaturePairs() {
  SignaturePairs pairs;
  auto add = [&pairs](std::string_view s) {
    const auto b0 = static_cast<uint8_t>(s[0]), b1 = static_cast<uint8_t>(s[1]);
    pairs.first[b0] = true;
    pairs.second[b0][b1 >> 6] |= uint64_t{1} << (b1 & 63);
  };
  for (const SignatureRow& row : kProtectorSignatures) add(row.substring);
  for (const SignatureRow& row : kAdSignatures) add(row.substring);
  return pairs;
}
inline constexpr SignaturePairs kSignaturePairs = makeSignaturePairs();

// False when no substring of either table starts at p: its first two bytes
// start none. p[0] and p[1] must be readable.
inline bool mayStartSignature(const uint8_t* p) {
  return kSignaturePairs.first[p[0]] &&
         (kSignaturePairs.second[p[0]][p[1] >> 6] >> (p[1] & 63) & 1) != 0;
}

// The first row of `table` whose substring occurs in `bytes`, or nullptr
// when none does or `bytes` isn't strict UTF-8.
const SignatureRow* firstMatchingRow(std::span<const SignatureRow> table,
                                     std::span<const uint8_t> bytes);

// False only when no substring of either table occurs in `bytes`: one pass
// over the bytes, no decoding, no allocation. Strings for which it is false
// can't give a finding.
bool mayHoldSignature(std::span<const uint8_t> bytes);
