// SPDX-License-Identifier: MIT
// The backward pass that works out, for every suffix of a run, whether it is
// strict UTF-8 and which rows start in it, packed into one byte a suffix.
#include "dex/suffix_matches.h"

#include <algorithm>
#include <iterator>

#include "base/utf8.h"

namespace {

// A cell: bit 7 set when the suffix is strict UTF-8; bits 0-2 the first
// protector row whose substring starts in the suffix, bits 3-6 the first ad
// row; all ones where none does.
constexpr uint8_t kValid = 0x80;
constexpr int kAdShift = 3, kAdBits = 4;
constexpr uint8_t kProtectorNone = (1 << kAdShift) - 1;  // also the mask of the protector bits
constexpr uint8_t kAdNone = (1 << kAdBits) - 1;          // also the mask of the ad bits
static_assert(std::size(kProtectorSignatures) <= kProtectorNone, "protector rows fit in 3 bits");
static_assert(std::size(kAdSignatures) <= kAdNone, "ad rows fit in 4 bits");

}  // namespace

std::vector<uint8_t> suffixMatches(const uint8_t* begin, const uint8_t* end) {
  const size_t n = static_cast<size_t>(end - begin);
  std::vector<uint8_t> cells(n);
  uint8_t protector = kProtectorNone, ad = kAdNone;
  for (size_t i = n; i-- > 0;) {
    const uint8_t* const p = begin + i;
    // The suffix at i is valid when a whole sequence starts at i and the
    // suffix after it is valid. In valid text an occurrence of a substring
    // (each starts with an ASCII letter) starts at a code point, so a byte
    // occurrence in [i, end) is a code-point occurrence.
    const size_t length = *p < 0x80 ? 1 : utf8SequenceLength(p, end);
    const bool valid = length != 0 && (i + length == n || (cells[i + length] & kValid) != 0);
    if (n - i >= 2 && mayStartSignature(p)) {
      const RowsAt rows = rowsStartingAt(p, end);
      if (rows.protector != kNoRow) protector = std::min(protector, rows.protector);
      if (rows.ad != kNoRow) ad = std::min(ad, rows.ad);
    }
    cells[i] = static_cast<uint8_t>((valid ? kValid : 0) | protector | (ad << kAdShift));
  }
  return cells;
}

StringMatch matchOfSuffix(uint8_t cell) {
  if ((cell & kValid) == 0) return {};
  const uint8_t protector = cell & kProtectorNone, ad = (cell >> kAdShift) & kAdNone;
  return {protector == kProtectorNone ? nullptr : &kProtectorSignatures[protector],
          ad == kAdNone ? nullptr : &kAdSignatures[ad]};
}
